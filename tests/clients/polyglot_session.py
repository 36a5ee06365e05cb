#!/usr/bin/env python3
"""Plays the engine through Debian's xboard adaptor `polyglot`, as an xboard user
would: a clocked game in which the engine moves for both sides, the engine's
moves replayed to the adaptor as user moves, set-up positions with a mate in
one, and "quit".

    polyglot_session.py ENGINE [--polyglot PROGRAM]

The adaptor keeps its own board, so it is an independent judge of legality: it
answers "Illegal move" to a user move it cannot play and announces "1-0 {White
mates}" / "0-1 {Black mates}" when a move ends the game. Exit status: 0 all
checks passed, 1 a check failed, 77 (skip) polyglot is not installed.
"""

import argparse
import os
import queue
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
START_TIMEOUT = 20   # the engine measures its speed for two seconds at start-up
MOVE_TIMEOUT = 15
EXIT_TIMEOUT = 10
ENGINE_NAME = "ZELMAR 12 MP"

# Played in force mode before the engine takes over the game.
OPENING = ["e2e4", "e7e5", "g1f3"]

# Set-up positions with a mate in one, and the replies that mate.
MATES = [
    ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}),         # back-rank mate
    ("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", {"a8a1"}),         # the same with Black to move
    ("k7/2P5/1K6/8/8/8/8/8 w - - 0 1", {"c7c8q", "c7c8r"}),  # mate by promotion
]

# Thinking output: depth, score (centipawns; 100000 + N for a mate in N), time, nodes, line.
THINKING = re.compile(r"^(\d+)\s+([+-]?\d+)\s+(\d+)\s+(\d+)\s+\S")
MOVE = re.compile(r"^move (\S+)$")
# Lines that mean the adaptor rejected a move or hit a fault.
TROUBLE = re.compile(r"^(Illegal move|Error|tellusererror|telluser)\b|illegal engine move", re.IGNORECASE)


class Failure(Exception):
    pass


class Adaptor:
    """A running polyglot with the engine behind it, spoken to in xboard protocol."""

    def __init__(self, program, ini, folder, env):
        self.process = subprocess.Popen(
            [program, ini], cwd=folder, env=env, text=True, bufsize=1,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        self.lines = queue.Queue()
        self.transcript = []
        self.errors = []
        self.pumps = [threading.Thread(target=self._pump, args=(self.process.stdout, self.lines.put), daemon=True),
                      threading.Thread(target=self._pump, args=(self.process.stderr, self.errors.append), daemon=True)]
        for pump in self.pumps:
            pump.start()

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))
        sink(None)

    def send(self, *commands):
        for command in commands:
            self.transcript.append("> " + command)
            self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def expect(self, pattern, timeout, what):
        """Reads until a line matches `pattern`; returns the match and the lines before it."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(left, 0))
            except queue.Empty:
                raise Failure(f"waited {timeout} s for {what}")
            if line is None:
                raise Failure(f"polyglot closed its output while waiting for {what}")
            self.transcript.append("< " + line)
            if TROUBLE.search(line):
                raise Failure(f"polyglot answered '{line}' while waiting for {what}")
            found = re.match(pattern, line)
            if found:
                return found, seen
            seen.append(line)

    def sync(self, number):
        """Waits until the adaptor has dealt with everything sent so far."""
        self.send(f"ping {number}")
        self.expect(rf"^pong {number}$", MOVE_TIMEOUT, f"pong {number}")

    def engine_move(self, what):
        """Waits for the engine's move; it must come with at least one thinking line."""
        found, before = self.expect(MOVE, MOVE_TIMEOUT, what)
        thinking = [THINKING.match(line) for line in before if THINKING.match(line)]
        if not thinking:
            raise Failure(f"{what}: no thinking output before 'move {found.group(1)}'")
        return found.group(1).lower(), thinking

    def finish(self):
        self.send("quit")
        self.process.stdin.close()
        try:
            status = self.process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"polyglot still running {EXIT_TIMEOUT} s after 'quit'")
        for pump in self.pumps:
            pump.join(timeout=EXIT_TIMEOUT)
        return status

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def ini_text(value):
    """Protects the characters that have a meaning in a polyglot ini file."""
    return re.sub(r"([;#\[\]=\\])", r"\\\1", value)


def write_settings(folder, engine):
    """The ini file a user would write, with the engine started through a small
    wrapper that notes the engine's exit status in the engine folder."""
    wrapper = os.path.join(folder, "engine.sh")
    with open(wrapper, "w") as out:
        out.write('#!/bin/sh\n"$1"\necho $? > engine-exit-status\n')
    command = f"/bin/sh {shlex.quote(wrapper)} {shlex.quote(engine)}"
    ini = os.path.join(folder, "zelmar.ini")
    with open(ini, "w") as out:
        out.write("[PolyGlot]\n")
        out.write(f"EngineCommand = {ini_text(command)}\n")
        out.write(f"EngineDir = {ini_text(folder)}\n")
        out.write("Log = true\n")
        out.write(f"LogFile = {ini_text(os.path.join(folder, 'polyglot.log'))}\n")
        out.write("[Engine]\n")
        out.write("Hash = 16\n")
    return ini


def play_game(adaptor):
    """A clocked game: the engine answers as Black, then takes White's side too.
    Returns the moves of the game."""
    adaptor.send("new", "force", "post", *[f"usermove {m}" for m in OPENING])
    adaptor.send("level 40 0:30 0", "time 3000", "otim 3000", "go")
    black, _ = adaptor.engine_move("the engine's move as Black")
    adaptor.send("time 2900", "otim 2900", "go")
    white, _ = adaptor.engine_move("the engine's move as White")
    adaptor.send("force", "result 1/2-1/2 {adjourned}")
    adaptor.sync(1)
    return OPENING + [black, white]


def replay_game(adaptor, moves):
    """The adaptor must accept every move of the game as a user move."""
    adaptor.send("new", "force", *[f"usermove {m}" for m in moves])
    adaptor.sync(2)


def solve_mates(adaptor):
    for fen, mating in MATES:
        adaptor.send("new", "force", "post", f"setboard {fen}", "st 1", "go")
        move, thinking = adaptor.engine_move(f"the engine's move in {fen}")
        if move not in mating:
            raise Failure(f"{fen}: engine played {move}, expected one of {sorted(mating)}")
        if int(thinking[-1].group(2)) != 100001:
            raise Failure(f"{fen}: last thinking score {thinking[-1].group(2)}, expected mate in 1 (100001)")
        adaptor.expect(r"^(1-0 \{White mates\}|0-1 \{Black mates\})$", MOVE_TIMEOUT, f"the mate announcement after {move}")


def processes_in(folder):
    """Ids of the processes whose current directory is `folder` (the engine's)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/cwd") == folder:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def check_shut_down(adaptor, folder, status):
    if status != 0:
        raise Failure(f"polyglot exit status {status}")
    deadline = time.monotonic() + EXIT_TIMEOUT
    while processes_in(folder) and time.monotonic() < deadline:
        time.sleep(0.1)
    stray = processes_in(folder)
    if stray:
        for pid in stray:
            os.kill(pid, signal.SIGKILL)
        raise Failure(f"processes left running after quit: {stray}")
    status_file = os.path.join(folder, "engine-exit-status")
    engine_status = open(status_file).read().strip() if os.path.exists(status_file) else "none"
    if engine_status != "0":
        raise Failure(f"engine exit status {engine_status}")
    noise = [line for line in adaptor.errors if line]
    if noise:
        raise Failure("error output: " + " | ".join(noise[:5]))


def check_files(folder):
    """Without a data folder the engine keeps its files where it was started."""
    if os.path.exists(os.path.join(folder, "debug.txt")):
        raise Failure("debug.txt written: " + open(os.path.join(folder, "debug.txt")).read())
    game_log = os.path.join(folder, "Z12MP.pgn")
    if not os.path.exists(game_log):
        raise Failure("no game log Z12MP.pgn in the engine folder")
    text = open(game_log).read()
    if "1.e4 " not in text or "stdin pipe gone" in text:
        raise Failure("game log does not hold the game as expected:\n" + text)


def run(engine, polyglot, folder):
    env = dict(os.environ)
    env.pop("APPDATA", None)
    env["XDG_DATA_HOME"] = os.path.join(folder, "no-data-folder")
    adaptor = Adaptor(polyglot, write_settings(folder, engine), folder, env)
    try:
        adaptor.send("xboard", "protover 2")
        _, features = adaptor.expect(r"^feature done=1$", START_TIMEOUT, "the end of the feature list")
        if f'feature myname="{ENGINE_NAME}"' not in features:
            raise Failure(f"the adaptor does not name the engine {ENGINE_NAME}")
        moves = play_game(adaptor)
        replay_game(adaptor, moves)
        solve_mates(adaptor)
        status = adaptor.finish()
    except Failure:
        adaptor.kill()
        print("--- xboard session (end) ---")
        print("\n".join(adaptor.transcript[-30:]))
        raise
    check_shut_down(adaptor, folder, status)
    check_files(folder)
    return moves


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--polyglot", default=shutil.which("polyglot") or "/usr/games/polyglot")
    args = parser.parse_args()
    if not os.access(args.polyglot, os.X_OK):
        print(f"SKIP: polyglot not found ({args.polyglot})")
        return SKIP
    engine = os.path.abspath(args.engine)
    with tempfile.TemporaryDirectory(prefix="zelmar-polyglot-") as folder:
        folder = os.path.realpath(folder)
        started = time.monotonic()
        try:
            moves = run(engine, args.polyglot, folder)
        except Failure as failure:
            print(f"FAIL: {failure}")
            log = os.path.join(folder, "polyglot.log")
            if os.path.exists(log):
                print("--- polyglot log (end) ---")
                print("".join(open(log, errors="replace").readlines()[-40:]), end="")
            return 1
        print(f"ok: game {' '.join(moves)}, {len(MATES)} mates found, clean exit "
              f"in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
