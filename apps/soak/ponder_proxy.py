#!/usr/bin/env python3
"""Puts a UCI engine into pondering mode for a referee that does not ponder.

    ponder_proxy.py ENGINE [ARGS...]

Sits between the referee (this program's stdin/stdout) and the engine, the way
a graphical interface with pondering on would: after every "bestmove X ponder Y"
the engine is sent the position after X and Y and "go ponder" with the last
clock values. When the referee's next position is exactly that one, its "go"
becomes "ponderhit"; otherwise the ponder search is stopped (its "bestmove" is
swallowed) and the referee's commands go through unchanged. Report lines of a
ponder search are held back until "ponderhit", so the referee only sees lines
of the search it asked for.
"""
import subprocess
import sys
import threading


class PonderProxy:
    def __init__(self, command):
        self.engine = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       text=True, bufsize=1)
        self.lock = threading.Lock()
        self.pondering = False        # a "go ponder" search runs in the engine
        self.ponder_position = None   # the position command of that search
        self.hit = False              # the referee's position matched; its "go" is a ponderhit
        self.swallow_bestmove = False
        self.stopped = threading.Event()
        self.last_position = "position startpos"
        self.last_go = "go"
        self.ponderhits = 0
        self.pondermisses = 0

    def to_engine(self, line):
        self.engine.stdin.write(line + "\n")
        self.engine.stdin.flush()

    def to_referee(self, line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def engine_reader(self):
        for raw in self.engine.stdout:
            line = raw.rstrip("\n")
            with self.lock:
                if line.startswith("bestmove"):
                    if self.swallow_bestmove:
                        self.swallow_bestmove = False
                        self.stopped.set()
                        continue
                    self.to_referee(line)
                    self.start_ponder(line.split())
                    continue
                if self.pondering and not self.hit:
                    continue      # reports of a ponder search the referee did not ask for
                self.to_referee(line)
        self.stopped.set()

    def start_ponder(self, words):
        if len(words) < 4 or words[2] != "ponder" or "ponder" in self.last_go.split():
            return
        position = self.last_position
        position += (" " if " moves " in position else " moves ") + words[1] + " " + words[3]
        self.ponder_position = position
        self.pondering, self.hit = True, False
        self.to_engine(position)
        self.to_engine(self.last_go.replace("go", "go ponder", 1))

    def stop_ponder(self):
        """Ends a ponder search the referee did not follow; call with the lock held."""
        if not self.pondering:
            return
        self.pondering = False
        self.pondermisses += 1
        self.swallow_bestmove = True
        self.stopped.clear()
        self.to_engine("stop")
        self.lock.release()
        self.stopped.wait(10)
        self.lock.acquire()

    def from_referee(self, line):
        with self.lock:
            words = line.split()
            if not words:
                return
            if words[0] == "position":
                self.last_position = line
                if self.pondering and line == self.ponder_position:
                    self.hit = True
                    return
                self.stop_ponder()
            elif words[0] == "go":
                self.last_go = line
                if self.pondering and self.hit:
                    self.pondering = False
                    self.ponderhits += 1
                    self.to_engine("ponderhit")
                    return
            elif words[0] in ("ucinewgame", "quit", "stop", "setoption"):
                if words[0] == "stop" and self.pondering and self.hit:
                    self.pondering = False
                    self.to_engine("stop")
                    return
                self.stop_ponder()
            self.to_engine(line)

    def run(self):
        reader = threading.Thread(target=self.engine_reader, daemon=True)
        reader.start()
        for raw in sys.stdin:
            self.from_referee(raw.rstrip("\n"))
            if raw.strip() == "quit":
                break
        else:
            with self.lock:
                self.stop_ponder()
            self.to_engine("quit")
        self.engine.wait()
        sys.stderr.write(f"ponder proxy: {self.ponderhits} ponderhits, {self.pondermisses} misses\n")
        return self.engine.returncode


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(PonderProxy(sys.argv[1:]).run())
