#!/usr/bin/env python3
"""The Windows programs run under Wine and are checked against the Linux build.

Usage: wine_test.py --linux BUILD --windows BUILD-WINDOWS [--windows32 BUILD-WINDOWS32]

Each check prints PASS or FAIL with its time; the exit status is 1 when any
check failed. Wine runs in its own prefix inside the Windows build folder, so
no data folder of an earlier run or of the user is seen.
"""
import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
SHARED_DIR = SOURCE_DIR / '..' / 'shared'
UCI_CHECK = SHARED_DIR / 'tools' / 'uci_check.py'
MATCH_DIR = SHARED_DIR / 'tools' / 'match'

BENCH_DEPTH = '8'
MATCH_GAMES = 10
MATCH_CLOCK = '4+0.1'

# A few games whose first moves make a small opening book: every game starts
# 1.e4, so the book's only start-position move is e2e4.
BOOK_GAMES = '''[Event "a"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0

[Event "b"]
[Result "0-1"]

1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 0-1

[Event "c"]
[Result "1/2-1/2"]

1. e4 e6 2. d4 d5 3. Nc3 Bb4 4. e5 c5 5. a3 Bxc3+ 1/2-1/2
'''


class Failure(Exception):
    pass


class Session:
    """One engine process on pipes; its output lines, without line ends, in a queue."""

    def __init__(self, command, env, cwd):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, cwd=cwd, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.transcript = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip('\r\n'))
        self.lines.put(None)

    def send(self, text):
        self.process.stdin.write(text + '\n')
        self.process.stdin.flush()

    def expect(self, predicate, seconds, what):
        """The first line that satisfies `predicate`; the lines before it are kept in `transcript`."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                line = self.lines.get(timeout=max(deadline - time.monotonic(), 0.01))
            except queue.Empty:
                raise Failure('no %s within %g s; last lines: %s' % (what, seconds, self.transcript[-5:]))
            if line is None:
                raise Failure('the engine ended before %s; last lines: %s' % (what, self.transcript[-5:]))
            self.transcript.append(line)
            if predicate(line):
                return line

    def quit(self, seconds=20):
        self.send('quit')
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure('no exit within %g s of quit' % seconds)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def run(command, env=None, cwd=None, seconds=300):
    done = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, timeout=seconds)
    if done.returncode != 0:
        raise Failure('%s ended with status %d: %s' % (' '.join(map(str, command)), done.returncode,
                                                       (done.stdout + done.stderr)[-800:]))
    return done.stdout


def bench_figures(output):
    """(nodes, nodes per second) of a zelmar-bench report."""
    found = re.search(r'^nodes (\d+) time \d+ nps (\d+)', output, re.M)
    if not found:
        raise Failure('no bench summary in: ' + output[-300:])
    return int(found.group(1)), int(found.group(2))


def handshake(session):
    session.send('uci')
    options = []
    session.expect(lambda line: options.append(line) or line == 'uciok', 60, 'uciok')
    session.send('isready')
    session.expect(lambda line: line == 'readyok', 30, 'readyok')
    return options


class WineTest:
    def __init__(self, args):
        self.linux = Path(args.linux).resolve()
        self.windows = Path(args.windows).resolve()
        self.windows32 = Path(args.windows32).resolve() if args.windows32 else None
        self.env = dict(os.environ, WINEDEBUG='-all', WINEPREFIX=str(self.windows / 'wine-prefix'),
                        WINEDLLOVERRIDES='mscoree,mshtml=')
        # The Windows programs take their data folder from Wine's own APPDATA.
        self.env.pop('APPDATA', None)
        self.linux_env = dict(os.environ)
        self.failed = []
        self.figures = []

    def wine(self, program, folder=None):
        return ['wine', str((folder or self.windows) / program)]

    def check(self, name, body):
        start = time.monotonic()
        try:
            body()
            status = 'PASS'
            detail = ''
        except (Failure, subprocess.TimeoutExpired) as error:
            status = 'FAIL'
            detail = str(error)
            self.failed.append(name)
        print('%s  %-28s %5.1f s  %s' % (status, name, time.monotonic() - start, detail), flush=True)

    # The prefix is made once; a persistent server spares each start its set-up
    # (it fails harmlessly when a server of this prefix already runs). The
    # services Wine starts here outlive the command, so they get no pipes to hold.
    def start_wine(self):
        quiet = dict(env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(['wineserver', '-p'], **quiet)
        if subprocess.run(['wine', 'cmd', '/c', 'echo'], timeout=180, **quiet).returncode != 0:
            raise Failure('Wine cannot run a program')

    def stop_wine(self):
        subprocess.run(['wineserver', '-k'], env=self.env)

    def bench_signature(self):
        linux_nodes, linux_nps = bench_figures(run([self.linux / 'zelmar-bench', BENCH_DEPTH]))
        wine_nodes, wine_nps = bench_figures(run(self.wine('zelmar-bench.exe') + [BENCH_DEPTH], env=self.env))
        self.figures.append('bench %s, 1 thread: Linux %d nodes %d nps; Wine %d nodes %d nps'
                            % (BENCH_DEPTH, linux_nodes, linux_nps, wine_nodes, wine_nps))
        if wine_nodes != linux_nodes:
            raise Failure('Wine searched %d nodes, Linux %d' % (wine_nodes, linux_nodes))

    def bench_two_threads(self):
        nodes, nps = bench_figures(run(self.wine('zelmar-bench.exe') + [BENCH_DEPTH, '2'], env=self.env))
        self.figures.append('bench %s, 2 threads under Wine: %d nodes %d nps' % (BENCH_DEPTH, nodes, nps))

    def uci_check(self, command, env):
        output = run([sys.executable, str(UCI_CHECK), '--timeout-scale', '3', '--'] + command, env=env, seconds=600)
        if not re.search(r'\b0 failed', output):
            raise Failure(output[-1500:])

    def input_during_search(self):
        """"isready" and "stop" reach a running search through the pipe."""
        with tempfile.TemporaryDirectory() as folder:
            session = Session(self.wine('zelmar12mp.exe'), self.env, folder)
            try:
                handshake(session)
                session.send('position startpos')
                session.send('go infinite')
                # A search that waited for input in a blocking read would stop reporting.
                session.expect(lambda line: int((re.search(r' time (\d+) ', line) or [0, 0])[1]) >= 3000, 60,
                               'a report after 3 s of searching without input')
                session.send('isready')
                answer = session.expect(lambda line: line == 'readyok' or line.startswith('bestmove'), 5,
                                        'readyok during the search')
                if answer != 'readyok':
                    raise Failure('the search ended before readyok: ' + answer)
                session.send('stop')
                session.expect(lambda line: line.startswith('bestmove'), 5, 'bestmove after stop')
                status = session.quit()
                if status != 0:
                    raise Failure('exit status %d' % status)
            finally:
                session.kill()

    def book_across_platforms(self):
        """Books made on either side are the same bytes and load on the other."""
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / 'games.pgn').write_text(BOOK_GAMES)
            report = run([self.linux / 'zelmar-book', 'from-pgn', 'games.pgn', '-o', 'linux.zbk'], cwd=folder)
            entries = int(re.search(r', (\d+) entries', report).group(1))
            run(self.wine('zelmar-book.exe') + ['from-pgn', 'games.pgn', '-o', 'windows.zbk'], env=self.env,
                cwd=folder)
            if (folder / 'linux.zbk').read_bytes() != (folder / 'windows.zbk').read_bytes():
                raise Failure('zelmar-book.exe wrote a different book from the same games')

            for name, command, env in (('Windows', self.wine('zelmar12mp.exe'), self.env),
                                       ('Linux', [str(self.linux / 'zelmar12mp')], dict(self.linux_env,
                                                                                         APPDATA=str(folder)))):
                shutil.copyfile(folder / 'linux.zbk', folder / 'Z12MPBook.zbk')
                session = Session(command, env, folder)
                try:
                    options = handshake(session)
                    for wanted in ('option name Book Status type string default Loaded OK',
                                   'option name Book Positions type combo default %d var %d' % (entries, entries)):
                        if wanted not in options:
                            raise Failure('%s engine: no "%s" in %s' % (name, wanted, options))
                    session.send('position startpos')
                    session.send('go wtime 60000 btime 60000')
                    session.expect(lambda line: re.match(r'info depth 1 .* score cp 1 pv e2e4 ?$', line), 30,
                                   'the book move\'s report')
                    move = session.expect(lambda line: line.startswith('bestmove'), 10, 'bestmove')
                    if move.split()[1] != 'e2e4':
                        raise Failure('%s engine: %s instead of the book move' % (name, move))
                    session.quit()
                finally:
                    session.kill()

    def data_folder(self):
        """The engine finds its book in "%APPDATA%\\ZELMAR Chess" and keeps its game file there."""
        app_data = run(['wine', 'cmd', '/c', 'echo', '%APPDATA%'], env=self.env).strip()
        folder = Path(run(['winepath', '-u', app_data + '\\ZELMAR Chess'], env=self.env).strip())
        folder.mkdir(exist_ok=True)
        try:
            with tempfile.TemporaryDirectory() as elsewhere:
                (Path(elsewhere) / 'games.pgn').write_text(BOOK_GAMES)
                run([self.linux / 'zelmar-book', 'from-pgn', 'games.pgn', '-o', str(folder / 'Z12MPBook.zbk')],
                    cwd=elsewhere)
                session = Session(self.wine('zelmar12mp.exe'), self.env, elsewhere)
                try:
                    options = handshake(session)
                    if 'option name Book Status type string default Loaded OK' not in options:
                        raise Failure('the book in %s was not loaded: %s' % (folder, options))
                    session.send('position startpos moves e2e4 e7e5 g1f3')
                    session.send('go depth 3')
                    session.expect(lambda line: line.startswith('bestmove'), 30, 'bestmove')
                    session.quit()
                finally:
                    session.kill()
                if not (folder / 'Z12MP.pgn').is_file() or (Path(elsewhere) / 'Z12MP.pgn').exists():
                    raise Failure('the game file is not in the data folder only')
        finally:
            shutil.rmtree(folder)

    def match(self):
        """The Windows engine against the Linux engine: no illegal move, crash or forfeit."""
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            for side in ('a', 'b'):
                (folder / side).mkdir()
            pgn = folder / 'match.pgn'
            command = [sys.executable, str(MATCH_DIR / 'match.py'),
                       '-a', 'wine ' + str(self.windows / 'zelmar12mp.exe'),
                       '-b', str(self.linux / 'zelmar12mp'),
                       '--tc', MATCH_CLOCK, '--games', str(MATCH_GAMES),
                       '--openings', str(MATCH_DIR / 'openings.epd'),
                       '--opt', 'Core Threads=1', '--cwd-a', str(folder / 'a'), '--cwd-b', str(folder / 'b'),
                       '--pgnout', str(pgn)]
            env = dict(self.env, APPDATA=str(folder / 'b'))
            output = run(command, env=env, seconds=1800)
            terminations = re.findall(r'^\[Termination "([^"]*)"\]', pgn.read_text(), re.M)
            if len(terminations) != MATCH_GAMES:
                raise Failure('%d games in the PGN file:\n%s' % (len(terminations), output[-1500:]))
            bad = [t for t in terminations if t not in ('normal', 'adjudication')]
            if bad:
                raise Failure('games ended by %s:\n%s' % (bad, output[-1500:]))
            score = re.findall(r'^Score of .*$', output, re.M)
            self.figures.append('match: ' + (score[-1] if score else '?'))

    def wine32_available(self):
        return subprocess.run(['dpkg', '-s', 'wine32'], capture_output=True).returncode == 0

    def run_all(self):
        start = time.monotonic()
        self.check('wine prefix', self.start_wine)
        try:
            self.check('bench signature', self.bench_signature)
            self.check('bench with two threads', self.bench_two_threads)
            for engine in ('zelmar12mp.exe', 'zelmarvs07mp.exe'):
                self.check('uci_check ' + engine, lambda: self.uci_check(self.wine(engine), self.env))
            if self.windows32 and self.wine32_available():
                for engine in ('zelmar12mp.exe', 'zelmarvs07mp.exe'):
                    self.check('uci_check 32-bit ' + engine,
                               lambda: self.uci_check(self.wine(engine, self.windows32), self.env))
            elif self.windows32:
                print('SKIP  uci_check of the 32-bit engines: no 32-bit Wine (package wine32)')
            self.check('input during a search', self.input_during_search)
            self.check('book across platforms', self.book_across_platforms)
            self.check('data folder', self.data_folder)
            self.check('match against Linux', self.match)
        finally:
            self.stop_wine()
        for figure in self.figures:
            print('      ' + figure)
        for engine in sorted(self.windows.glob('*.exe')) + sorted((self.windows32 or self.windows).glob('*.exe')):
            print('      %-40s %9d bytes' % (engine.relative_to(engine.parent.parent), engine.stat().st_size))
        print('%d checks failed; %.0f s' % (len(self.failed), time.monotonic() - start))
        return 1 if self.failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--linux', required=True, help='folder of the Linux build')
    parser.add_argument('--windows', required=True, help='folder of the 64-bit Windows build')
    parser.add_argument('--windows32', help='folder of the 32-bit Windows build')
    return WineTest(parser.parse_args()).run_all()


if __name__ == '__main__':
    sys.exit(main())
