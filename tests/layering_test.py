#!/usr/bin/env python3
"""The source folders form layers: each may include only folders below it.

Reads every #include "folder/file" of the source folders and fails on one that
goes up.
"""
import pathlib
import re
import sys

# Each folder and the folders it may include (its own always allowed).
ALLOWED = {
    "system": set(),
    "board": {"system"},
    "editions": set(),
    "core": {"system", "board", "editions"},
    "eval": {"system", "board", "editions", "core"},
    "endgame": {"system", "board", "editions", "core", "eval"},
    "book": {"system", "board", "editions", "core", "eval", "endgame"},
    "search": {"system", "board", "editions", "core", "eval", "endgame", "book"},
    "shell": {"system", "board", "editions", "core", "eval", "endgame", "book", "search"},
    "apps": {"system", "board", "editions", "core", "eval", "endgame", "book", "search", "shell"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/([^"]+)"', re.M)


def upward_includes(root):
    found = set()
    for folder, allowed in ALLOWED.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for target_folder, target in INCLUDE.findall(path.read_text(errors="replace")):
                if target_folder != folder and target_folder not in allowed:
                    found.add((path.relative_to(root).as_posix(), f"{target_folder}/{target}"))
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = sorted(upward_includes(root))
    for source, target in found:
        print(f"{source} includes {target}, a folder above its own")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
