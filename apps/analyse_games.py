#!/usr/bin/env python3
"""Finds the costly mistakes of our engine in games played by the match referee.

    apps/analyse_games.py GAMES.pgn [--oracle CMD] [--engine CMD] [--json FILE] ...

For every move our engine made (the player whose name contains --ours), an
oracle engine scores the position before and after the move at a fixed depth
(each position of a game once; the position after our move is the one before
the opponent's). A move that loses at least --threshold pawns, in a position
not already lost, is a mistake. Our engine then searches the position again,
fresh, at 1, 4 and 16 times the time it spent on the move in the game, and the
oracle judges the moves it finds: when more time finds a move that is no longer
a mistake, the cause is the search; when it does not, the evaluation or the
engine's knowledge.

Standard library only. The chess rules (replay, FEN, SAN) come from the match
referee's chesscore.py (--chesscore-dir).
Exit status: 0 done, 1 unreadable or faulty PGN, 2 an engine cannot be started.
"""

import argparse
import json
import os
import queue
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

CLAMP = 1000            # centipawns: scores beyond +-10 pawns, mates included, count as 10 pawns
MIN_MOVETIME_MS = 10    # a book move took no time; search at least this long
PIECE_POINTS = {'n': 3, 'b': 3, 'r': 5, 'q': 9}
OPENING_LAST_MOVE = 12  # opening: up to this move number ...
OPENING_MATERIAL = 28   # ... while each side keeps this many points of pieces (31 at the start)
ENDGAME_MATERIAL = 13   # endgame: each side has at most this many points of pieces
PHASES = ('opening', 'middlegame', 'endgame')
CAUSE_SEARCH = 'search'
CAUSE_EVAL = 'evaluation/knowledge'
CAUSE_UNKNOWN = 'unknown'

# Options that keep an analysing engine to one thread, a small table and no files
# of its own; each is set only when the engine announces it.
QUIET_OPTIONS = [('Threads', '1'), ('Core Threads', '1'), ('Hash', '16'), ('Ponder', 'false'),
                 ('OwnBook', 'false'), ('Book Learning', 'false'), ('Position Learning', 'false'),
                 ('AutoSave PGN', 'false')]


# Search switches, each turned away from its default one at a time: when a fresh
# search at the game's time plays a sound move only with one of them, that
# mechanism cut the refutation or spent the time on the wrong lines.
SWITCHES = [('no null move', 'Selectivity', '6'),
            ('null move reduced by at most 2', 'Selectivity', '5'),
            ('Smart Search off', 'Smart Search', 'false'),
            ('no futility pruning', 'Futility', 'false'),
            ('no late-move reductions or pruning', 'Forward Pruning', '0'),
            ('no optimistic reductions', 'Optimistic Search', 'false'),
            ('deeper quiescence gain test', 'Threat Depth', '7'),
            ('swing extensions everywhere', 'Combinations', 'true')]


class BadInput(Exception):
    pass


class EngineFailure(Exception):
    pass


def progress(text):
    sys.stderr.write(text + '\n')
    sys.stderr.flush()


# ------------------------------------------------------------------------- PGN

TOKEN = re.compile(r'\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]'       # tag pair
                   r'|\{([^}]*)\}|;[^\n]*|\$\d+|([()])'            # comment, line comment, NAG, variation
                   r'|(1-0|0-1|1/2-1/2|\*)(?=\s|$)'                 # result
                   r'|\d+\.+|([^\s\[\]{}();$.]+)|(\S)', re.S)      # move number, move, anything else

# The referee's comment after each move: "{+0.35/14 0.120s}", "{-M3/20 0.050s}", "{n/a 0.010s}".
MOVE_COMMENT = re.compile(r'^(?P<score>(?P<pawns>[+-]?\d+(?:\.\d+)?)|(?P<mate>[+-])M\d+|n/a)'
                          r'(?:/(?P<depth>\d+))? (?P<time>\d+(?:\.\d+)?)s$')


def parse_move_comment(text):
    """{'score': centipawns or None, 'score_text', 'depth': int or None, 'time': seconds}, or None."""
    m = MOVE_COMMENT.match(' '.join(text.split()))
    if not m:
        return None
    if m['pawns'] is not None:
        score = round(float(m['pawns']) * 100)
    elif m['mate'] is not None:
        score = CLAMP if m['mate'] == '+' else -CLAMP
    else:
        score = None
    return {'score': score, 'score_text': m['score'], 'depth': int(m['depth']) if m['depth'] else None,
            'time': float(m['time'])}


def read_pgn_games(text):
    """Split PGN text into games: [{'tags', 'sans', 'comments' (one list per move), 'result'}]."""
    games, game, depth = [], None, 0

    def new_game():
        return {'tags': {}, 'sans': [], 'comments': [], 'result': None}

    text = '\n'.join(line for line in text.splitlines() if not line.startswith('%'))
    if text.count('{') != text.count('}'):
        raise BadInput('unbalanced comment braces { }')
    for m in TOKEN.finditer(text):
        tag, value, com, paren, result, move, stray = m.groups()
        if stray is not None:
            raise BadInput('unexpected character %r near %r' % (stray, text[max(0, m.start() - 30):m.end() + 10]))
        if tag:
            if game is None or game['sans'] or game['result']:
                game = new_game()
                games.append(game)
            game['tags'][tag] = re.sub(r'\\(.)', r'\1', value)
            continue
        if game is None:
            game = new_game()
            games.append(game)
        if paren:
            depth += 1 if paren == '(' else -1
            if depth < 0:
                raise BadInput('")" without "("')
        elif depth:
            continue
        elif com is not None:
            if game['comments']:
                game['comments'][-1].append(com)
        elif result:
            game['result'] = result
            game = None
        elif move:
            game['sans'].append(move)
            game['comments'].append([])
    if depth:
        raise BadInput('unclosed variation "("')
    return [g for g in games if g['tags'] or g['sans']]


def replay_games(raw_games, chess, ours):
    """Check and replay every game; the games our engine played get `side` 'w' or 'b'."""
    games = []
    for index, raw in enumerate(raw_games, 1):
        tags = raw['tags']
        round_tag = tags.get('Round', '')
        number = int(round_tag) if round_tag.isdigit() and int(round_tag) > 0 else index
        where = 'game %d' % number + ('' if number == index else ' (game %d of the file)' % index)
        if 'FEN' in tags and tags.get('SetUp', '1') != '1':
            raise BadInput('%s: FEN tag with SetUp "%s"' % (where, tags.get('SetUp')))
        fen = tags.get('FEN', chess.START_FEN)
        try:
            board = chess.Board(fen)
        except chess.IllegalPosition as e:
            raise BadInput('%s: bad FEN tag: %s' % (where, e))
        start_fen = board.fen()
        plies = []
        for san, comments in zip(raw['sans'], raw['comments']):
            legal = board.legal_moves()
            move = board.parse_san(san, legal)
            if move is None:
                raise BadInput('%s: move %s%s is not legal (or ambiguous) in %s'
                               % (where, move_number(board), san, board.fen()))
            info = next((c for c in map(parse_move_comment, comments) if c), None)
            plies.append({'fen': board.fen(), 'move': move, 'uci': chess.move_uci(move),
                          'san': board.san(move, legal), 'number': move_number(board),
                          'side': board.turn, 'phase': game_phase(board), 'comment': info})
            board.push(move)
        names = {'w': tags.get('White', '?'), 'b': tags.get('Black', '?')}
        is_ours = {s: ours.lower() in names[s].lower() for s in 'wb'}
        side, skipped = None, None
        if not plies:
            skipped = 'no moves'
        elif all(is_ours.values()):
            skipped = 'both players\' names contain "%s"; give a longer --ours' % ours
        elif not any(is_ours.values()):
            skipped = 'our engine ("%s") did not play' % ours
        else:
            side = 'w' if is_ours['w'] else 'b'
        games.append({'number': number, 'index': index, 'white': names['w'], 'black': names['b'],
                      'result': tags.get('Result', raw['result'] or '*'), 'start_fen': start_fen,
                      'initial': fen == chess.START_FEN, 'plies': plies, 'side': side, 'skipped': skipped})
    return games


def read_search_log(path, games):
    """Adds 'nodes' and 'ms' to the plies of `games` from the referee's UCI log
    (--log): for every 'go', the ply is the number of moves in the position sent
    just before it, and the last info line with nodes and time before 'bestmove'
    gives the search's size. Returns the number of searches matched."""
    by_number = {g['number']: g for g in games}
    pending = {}    # (game, engine) -> ply of the position last sent
    searching = {}  # (game, engine) -> [ply, nodes, ms]
    matched = 0
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            parts = line.split(None, 4)
            if len(parts) < 5 or not parts[1].startswith('g') or not parts[1][1:].isdigit():
                continue
            number, key, direction, text = int(parts[1][1:]), (parts[1], parts[2]), parts[3], parts[4].split()
            if direction == '>' and text[:1] == ['position']:
                pending[key] = len(text) - text.index('moves') - 1 if 'moves' in text else 0
            elif direction == '>' and text[:1] == ['go'] and key in pending:
                searching[key] = [pending[key], None, None]
            elif direction == '<' and key in searching and text[:1] == ['info'] and 'nodes' in text \
                    and 'time' in text:
                try:
                    searching[key][1] = int(text[text.index('nodes') + 1])
                    searching[key][2] = int(text[text.index('time') + 1])
                except (ValueError, IndexError):
                    pass
            elif direction == '<' and key in searching and text[:1] == ['bestmove']:
                ply, nodes, ms = searching.pop(key)
                game = by_number.get(number)
                if game and nodes is not None and ply < len(game['plies']):
                    game['plies'][ply]['nodes'], game['plies'][ply]['ms'] = nodes, ms
                    matched += 1
    return matched


def move_number(board):
    return '%d%s' % (board.fullmove, '.' if board.turn == 'w' else '...')


def piece_points(board, white):
    return sum(PIECE_POINTS.get(p.lower(), 0) for p in board.sq if p != '.' and p.isupper() == white)


def game_phase(board):
    """Opening, middlegame or endgame, from the move number and the pieces left (pawns not counted)."""
    white, black = piece_points(board, True), piece_points(board, False)
    if white <= ENDGAME_MATERIAL and black <= ENDGAME_MATERIAL:
        return 'endgame'
    if board.fullmove <= OPENING_LAST_MOVE and min(white, black) >= OPENING_MATERIAL:
        return 'opening'
    return 'middlegame'


# --------------------------------------------------------------------- engines

class Engine:
    """One UCI engine process, started in an empty temporary folder of its own so
    that book, learning and game files it may write go nowhere that matters."""

    def __init__(self, command, options, label, timeout):
        self.command = shlex.split(command)
        # The engine runs in a folder of its own: a relative program path is taken from here.
        if self.command and os.sep in self.command[0] and not os.path.isabs(self.command[0]):
            self.command[0] = os.path.abspath(self.command[0])
        self.options = options      # [(name, value, must_exist)]
        self.label = label
        self.timeout = timeout
        self.proc = None
        self.folder = None
        self.declared = set()
        self.defaults = {}          # lower-case option name -> default value text

    def start(self):
        self.folder = tempfile.mkdtemp(prefix='zelmar-analyse-')
        env = dict(os.environ)
        env.pop('APPDATA', None)
        env['XDG_DATA_HOME'] = self.folder   # no data folder there: the engine stays in its own folder
        try:
            self.proc = subprocess.Popen(self.command, cwd=self.folder, env=env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         text=True, bufsize=1)
        except OSError as e:
            raise EngineFailure('%s: cannot start %s: %s' % (self.label, ' '.join(self.command), e))
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.proc, self.lines), daemon=True).start()
        self.declared = set()
        self.send('uci')
        for line in self._until('uciok', 60.0):
            m = re.match(r'option\s+name\s+(.*?)\s+type\s', line)
            if m:
                self.declared.add(m.group(1).lower())
                default = re.search(r'\sdefault\s+(\S+)', line)
                if default:
                    self.defaults[m.group(1).lower()] = default.group(1)
        for name, value, must_exist in self.options:
            if name.lower() in self.declared:
                self.send('setoption name %s value %s' % (name, value))
            elif must_exist:
                progress('warning: %s has no option "%s"' % (self.label, name))
        self.sync()

    @staticmethod
    def _read(proc, lines):
        for line in proc.stdout:
            lines.put(line.strip())
        lines.put(None)

    def send(self, text):
        try:
            self.proc.stdin.write(text + '\n')
            self.proc.stdin.flush()
        except (OSError, ValueError):
            raise EngineFailure('%s exited' % self.label)

    def _until(self, token, timeout):
        """Lines up to the one starting with `token`, which is returned last."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise EngineFailure('%s did not answer "%s" in %.0f s' % (self.label, token, timeout))
            if line is None:
                raise EngineFailure('%s exited' % self.label)
            yield line
            if line.split()[:1] == [token]:
                return

    def sync(self):
        self.send('isready')
        for _ in self._until('readyok', 60.0):
            pass

    def search(self, position, go, timeout):
        """Fresh state, then one search: (uci best move or None, score cp from the side to move, depth)."""
        self.send('ucinewgame')
        if 'clear hash' in self.declared:
            self.send('setoption name Clear Hash')
        self.sync()
        self.send(position)
        self.send(go)
        score = bound = depth = None
        for line in self._until('bestmove', timeout):
            tok = line.split()
            if tok[:1] == ['info']:
                s, d, is_bound = parse_info(tok)
                if d is not None:
                    depth = d
                if s is not None:
                    if is_bound:
                        bound = s
                    else:
                        score = s
            elif tok[:1] == ['bestmove']:
                move = tok[1] if len(tok) > 1 else None
                return move, score if score is not None else bound, depth

    def close(self):
        if self.proc and self.proc.poll() is None:
            try:
                self.send('quit')
                self.proc.wait(timeout=3)
            except (EngineFailure, subprocess.TimeoutExpired):
                pass
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
        self.proc = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None


def parse_info(tok):
    """(score cp clamped, depth, is_bound) from the tokens of an info line."""
    score = depth = None
    bound = False
    for i, word in enumerate(tok):
        if word == 'depth' and i + 1 < len(tok) and tok[i + 1].isdigit() and depth is None:
            depth = int(tok[i + 1])
        elif word == 'score' and i + 2 < len(tok):
            try:
                value = int(tok[i + 2])
            except ValueError:
                continue
            if tok[i + 1] == 'cp':
                score = clamp(value)
            elif tok[i + 1] == 'mate':
                score = CLAMP if value > 0 else -CLAMP
            bound = i + 3 < len(tok) and tok[i + 3] in ('lowerbound', 'upperbound')
    return score, depth, bound


def clamp(cp):
    return max(-CLAMP, min(CLAMP, cp))


class EnginePool:
    """Up to `size` engine processes of one command, shared by worker threads."""

    def __init__(self, command, options, label, size, timeout):
        self.engines = [Engine(command, options, '%s #%d' % (label, i + 1), timeout) for i in range(size)]
        self.closed = threading.Event()   # after close (Ctrl-C) no engine is restarted

    def start(self):
        for engine in self.engines:
            engine.start()

    def run(self, tasks, work, what):
        """work(engine, task) for every task, in parallel over the engines; results in task order."""
        results = [None] * len(tasks)
        todo = queue.Queue()
        for item in enumerate(tasks):
            todo.put(item)
        done = [0]
        step = max(10, len(tasks) // 10)
        lock = threading.Lock()

        def worker(engine):
            while not self.closed.is_set():
                try:
                    i, task = todo.get_nowait()
                except queue.Empty:
                    return
                results[i] = self._attempt(engine, work, task)
                with lock:
                    done[0] += 1
                    if done[0] == len(tasks) or done[0] % step == 0:
                        progress('%s: %d/%d' % (what, done[0], len(tasks)))

        threads = [threading.Thread(target=worker, args=(e,), daemon=True) for e in self.engines[:len(tasks)]]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return results

    def _attempt(self, engine, work, task):
        """One retry with a restarted engine when it dies or hangs; None when that fails too."""
        for attempt in (1, 2):
            if self.closed.is_set():
                return None
            try:
                if engine.proc is None or engine.proc.poll() is not None:
                    engine.close()
                    engine.start()
                return work(engine, task)
            except EngineFailure as e:
                progress('warning: %s at %s; %s' % (e, task.where,
                                                    'trying again' if attempt == 1 else 'left out'))
                engine.close()
        return None

    def close(self):
        self.closed.set()
        for engine in self.engines:
            engine.close()


# -------------------------------------------------------------------- analysis

class Position:
    """A position of a game to be scored: the moves from the game's start, and
    the score when the rules already decide it (mate, stalemate, draws)."""

    def __init__(self, game, ucis, ruled):
        start = 'position startpos' if game['initial'] else 'position fen ' + game['start_fen']
        self.command = start + (' moves ' + ' '.join(ucis) if ucis else '')
        self.ruled = ruled
        self.where = 'game %d after %d plies%s' % (game['number'], len(ucis), ' (%s)' % ucis[-1] if ucis else '')


def ruled_score(board, keys):
    """Score from the side to move when the game is over in `board`, else None.
    `keys` holds the position keys of the game up to and including this one."""
    if not board.legal_moves():
        return -CLAMP if board.in_check() else 0
    if keys.count(keys[-1]) >= 3 or board.halfmove >= 100 or board.insufficient_material():
        return 0
    return None


def game_positions(game, chess):
    """Position before every ply and after the last, with the key history for alternatives."""
    board = chess.Board(game['start_fen'])
    keys = [board.key()]
    ucis = []
    positions = [Position(game, [], None)]
    for ply in game['plies']:
        board.push(ply['move'])
        keys.append(board.key())
        ucis.append(ply['uci'])
        positions.append(Position(game, list(ucis), ruled_score(board, keys)))
    game['keys'] = keys
    return positions


def position_before(game, i):
    """The position before ply i, to be searched again (the rules never decide it:
    a move was played there)."""
    return Position(game, [p['uci'] for p in game['plies'][:i]], None)


def alternative_position(game, i, uci, chess):
    """The position after the legal move `uci` instead of the game's move at ply i."""
    board = chess.Board(game['plies'][i]['fen'])
    board.push(board.parse_uci(uci))
    ucis = [p['uci'] for p in game['plies'][:i]] + [uci]
    return Position(game, ucis, ruled_score(board, game['keys'][:i + 1] + [board.key()]))


class Analysis:
    """The four steps over the games our engine played, with the two engine pools."""

    def __init__(self, games, args, chess):
        self.played = [g for g in games if g['side']]
        self.args = args
        self.chess = chess
        self.oracle_go = ('go depth %d' % args.oracle_depth) if args.oracle_movetime is None \
            else ('go movetime %d' % args.oracle_movetime)
        self.oracle_timeout = args.engine_timeout + (args.oracle_movetime or 0) / 1000.0
        quiet = [(n, v, False) for n, v in QUIET_OPTIONS]
        self.oracle = EnginePool(args.oracle, quiet + [(n, v, True) for n, v in args.oracle_opt], 'oracle',
                                 args.jobs, self.oracle_timeout)
        self.ours = EnginePool(args.engine, quiet + [(n, v, True) for n, v in args.ours_opt], 'our engine',
                               args.jobs, args.engine_timeout)
        self.mistakes = []   # (game, ply index, move entry)
        self.unscored = 0    # our moves without an oracle score before or after

    def run(self):
        try:
            self.score_games()
            self.find_mistakes()
            self.judge_research(self.research())
            if self.args.switches:
                self.trace_switches()
        finally:
            self.oracle.close()
            self.ours.close()
        return [entry for _, _, entry in self.mistakes], self.unscored

    def score_games(self):
        """The oracle scores every position before and after each of our moves, once."""
        tasks, slots = [], []
        for game in self.played:
            positions = game_positions(game, self.chess)
            game['oracle'] = [None] * len(positions)
            ours = [i for i, ply in enumerate(game['plies']) if ply['side'] == game['side']]
            for i in sorted(set(ours) | {i + 1 for i in ours}):
                tasks.append(positions[i])
                slots.append((game, i))
        if not tasks:
            return
        self.oracle.start()
        progress('oracle: %d positions in %d games' % (len(tasks), len(self.played)))
        for (game, i), result in zip(slots, self.oracle.run(tasks, self.oracle_work, 'oracle')):
            game['oracle'][i] = result

    def oracle_work(self, engine, position):
        if position.ruled is not None:
            return {'score': position.ruled, 'best': None}
        move, score, _ = engine.search(position.command, self.oracle_go, self.oracle_timeout)
        if score is None:
            raise EngineFailure('%s gave no score for %s' % (engine.label, position.command[:60]))
        return {'score': score, 'best': move}

    def find_mistakes(self):
        """Our moves that lose at least the threshold in a position not already lost."""
        for game in self.played:
            game['moves'] = []
            for i, ply in enumerate(game['plies']):
                before, after = game['oracle'][i], game['oracle'][i + 1]
                if ply['side'] != game['side']:
                    continue
                if before is None or after is None:
                    self.unscored += 1
                    continue
                best_san, best_uci = san_of(self.chess, ply['fen'], before['best'])
                # The score after is the opponent's; what our move gave away is the sum.
                loss = 0 if best_uci == ply['uci'] else max(0, before['score'] + after['score'])
                entry = {'game_number': game['number'], 'ply': i, 'number': ply['number'], 'fen': ply['fen'],
                         'san': ply['san'], 'uci': ply['uci'], 'phase': ply['phase'],
                         'before': before['score'], 'after': -after['score'], 'loss': loss,
                         'oracle_move': best_san, 'oracle_uci': best_uci, 'in_game': ply['comment']}
                game['moves'].append(entry)
                # Not judged: positions already lost, and moves that keep a clear win (an
                # oracle without tables often scores a won ending below its mate clamp).
                if loss >= self.args.threshold_cp and before['score'] >= self.args.already_lost_cp \
                        and entry['after'] < self.args.still_won_cp:
                    self.mistakes.append((game, i, entry))
        progress('mistakes: %d' % len(self.mistakes))

    def research(self):
        """Our engine, fresh, searches each mistake again at multiples of its game time."""
        tasks = []
        for game, i, entry in self.mistakes:
            entry['time'], entry['time_guessed'] = spent_time(game, i)
            position = position_before(game, i)
            for k in self.args.multiples:
                tasks.append(Research(game, i, entry, k, position))
        if not tasks:
            return []
        self.ours.start()
        return list(zip(tasks, self.ours.run(tasks, ours_work, 'our engine')))

    def judge_research(self, researched):
        """The oracle judges the moves the re-searches found; then each mistake gets its cause."""
        judged = []
        for task, result in researched:
            row = {'multiple': task.multiple, 'movetime_ms': task.movetime}
            task.entry.setdefault('research', []).append(row)
            judged.append((task, row, result))
        self.judge_moves(judged, 'oracle on the re-searched moves')
        for _, _, entry in self.mistakes:
            entry['cause'], entry['cause_text'] = cause_of(entry)

    def judge_moves(self, judged, what):
        """Fills each row with the move a search of the task's position found and
        what the oracle says it loses."""
        alternatives, rows = [], []
        for task, row, result in judged:
            entry = task.entry
            row.update(move=None, uci=None, score=None, depth=None, loss=None, mistake=None)
            if result is None or result['move'] is None:
                continue
            san, uci = san_of(self.chess, entry['fen'], result['move'])
            if uci is None:
                progress('warning: our engine answered the illegal move %s in game %d at %s%s'
                         % (result['move'], entry['game_number'], entry['number'], entry['san']))
                continue
            row.update(move=san, uci=uci, score=result['score'], depth=result['depth'])
            if uci == entry['uci']:
                row['loss'] = entry['loss']
            elif uci == entry['oracle_uci']:
                row['loss'] = 0
            else:
                alternatives.append(alternative_position(task.game, task.ply, uci, self.chess))
                rows.append((entry, row))
        if alternatives:
            for (entry, row), result in zip(rows, self.oracle.run(alternatives, self.oracle_work, what)):
                if result is not None:
                    row['loss'] = max(0, entry['before'] + result['score'])
        for _, row, _ in judged:
            if row['loss'] is not None:
                row['mistake'] = row['loss'] >= self.args.threshold_cp

    def trace_switches(self):
        """The costliest mistakes searched again, fresh, at the game's time, with one
        search switch changed at a time; the oracle judges each move found."""
        ranked = sorted(self.mistakes, key=lambda m: costliest_first(m[2]))
        tasks = []
        for game, i, entry in ranked[:self.args.switches]:
            position = position_before(game, i)
            entry['switches'] = []
            for switch in SWITCHES:
                tasks.append(SwitchSearch(game, i, entry, switch, position))
        results = self.ours.run(tasks, switch_work, 'our engine with switches')
        judged = []
        for task, result in zip(tasks, results):
            row = {'switch': task.label}
            task.entry['switches'].append(row)
            judged.append((task, row, result))
        self.judge_moves(judged, 'oracle on the moves found with switches')


class Research:
    """Our engine's search of a mistake's position at a multiple of its game time."""

    def __init__(self, game, ply, entry, multiple, position):
        self.game, self.ply, self.entry, self.multiple, self.position = game, ply, entry, multiple, position
        self.movetime = max(MIN_MOVETIME_MS, round(entry['time'] * multiple * 1000))
        self.where = '%s, %dx' % (position.where, multiple)


def switch_label(switch):
    """'Selectivity 6 (no null move)'."""
    description, option, value = switch
    return '%s %s (%s)' % (option, value, description)


class SwitchSearch:
    """Our engine's search of a mistake's position at its game time with one switch changed."""

    def __init__(self, game, ply, entry, switch, position):
        self.game, self.ply, self.entry, self.position = game, ply, entry, position
        _, self.option, self.value = switch
        self.label = switch_label(switch)
        self.movetime = max(MIN_MOVETIME_MS, round(entry['time'] * 1000))
        self.where = '%s, %s' % (position.where, self.label)


def switch_work(engine, task):
    name = task.option.lower()
    if name not in engine.defaults:
        raise EngineFailure('%s has no option "%s"' % (engine.label, task.option))
    engine.send('setoption name %s value %s' % (task.option, task.value))
    try:
        return ours_work(engine, task)
    finally:
        engine.send('setoption name %s value %s' % (task.option, engine.defaults[name]))


def ours_work(engine, task):
    move, score, depth = engine.search(task.position.command, 'go movetime %d' % task.movetime,
                                       task.movetime / 1000.0 + engine.timeout)
    return {'move': move, 'score': score, 'depth': depth}


def san_of(chess, fen, uci):
    """(SAN, canonical UCI) of an engine's move text in the position, or (None, None)."""
    board = chess.Board(fen)
    move = board.parse_uci(uci) if uci else None
    return (board.san(move), chess.move_uci(move)) if move else (None, None)


def spent_time(game, i):
    """Seconds our engine spent on ply i, from its comment; else the median of its
    other moves in the game (or 0.1 s), marked as guessed."""
    comment = game['plies'][i]['comment']
    if comment is not None:
        return comment['time'], False
    times = [p['comment']['time'] for p in game['plies'] if p['side'] == game['side'] and p['comment']]
    return (statistics.median(times) if times else 0.1), True


def cause_of(entry):
    """Search when more time than in the game finds a move the oracle no longer
    counts as a mistake; evaluation/knowledge when every longer search still errs."""
    longer = [r for r in entry['research'] if r['multiple'] > 1]
    fixed = [r for r in longer if r['mistake'] is False]
    if fixed:
        r = fixed[0]
        text = '%dx plays %s' % (r['multiple'], r['move'])
        if r['uci'] == entry['oracle_uci']:
            text += ', the oracle\'s move'
        # Found with the game's own time too: the game's table and history made the difference.
        if any(r['mistake'] is False for r in entry['research'] if r['multiple'] == 1):
            text += '; 1x too'
        return CAUSE_SEARCH, text
    if not longer or any(r['mistake'] is None for r in longer):
        return CAUSE_UNKNOWN, 'a re-search or its judgement is missing'
    last = longer[-1]
    if last['uci'] == entry['uci']:
        return CAUSE_EVAL, 'still plays %s at %dx' % (last['move'], last['multiple'])
    return CAUSE_EVAL, '%dx plays %s, also losing %s' % (last['multiple'], last['move'], pawns(last['loss']))


# ---------------------------------------------------------------------- report

def pawns(cp, sign=False):
    return ('%+.2f' if sign else '%.2f') % (cp / 100.0)


def depth_time_table(played):
    """Per phase and player: average reported depth and time per move (moves at depth 1 or
    less, such as book moves and single replies, are left out), and with the UCI log
    the nodes per move and per second of those moves."""
    stats = {(who, ph): [] for who in ('ours', 'theirs') for ph in PHASES}
    left_out = 0
    for game in played:
        for ply in game['plies']:
            c = ply['comment']
            if c is None or c['depth'] is None:
                continue
            if c['depth'] <= 1:
                left_out += 1
                continue
            who = 'ours' if ply['side'] == game['side'] else 'theirs'
            stats[(who, ply['phase'])].append((c['depth'], c['time'], ply.get('nodes'), ply.get('ms')))
    table = {}
    for (who, ph), rows in stats.items():
        sized = [(n, ms) for _, _, n, ms in rows if n is not None]
        ms_total = sum(ms for _, ms in sized)
        table.setdefault(who, {})[ph] = {
            'moves': len(rows),
            'depth': round(sum(r[0] for r in rows) / len(rows), 2) if rows else None,
            'time': round(sum(r[1] for r in rows) / len(rows), 4) if rows else None,
            'nodes': round(sum(n for n, _ in sized) / len(sized)) if sized else None,
            'nps': round(sum(n for n, _ in sized) * 1000 / ms_total) if ms_total else None}
    return table, left_out


def summarise(played, mistakes):
    phases = {ph: {'moves': 0, 'mistakes': 0, 'pawns_lost': 0.0} for ph in PHASES}
    for game in played:
        for m in game['moves']:
            phases[m['phase']]['moves'] += 1
    causes = {c: {'mistakes': 0, 'pawns_lost': 0.0} for c in (CAUSE_SEARCH, CAUSE_EVAL, CAUSE_UNKNOWN)}
    for m in mistakes:
        for row in (phases[m['phase']], causes[m['cause']]):
            row['mistakes'] += 1
            row['pawns_lost'] = round(row['pawns_lost'] + m['loss'] / 100.0, 2)
    return phases, causes


def costliest_first(entry):
    """Sort key of mistakes: the most pawns lost first, then in game order."""
    return -entry['loss'], entry['game_number'], entry['ply']


def game_totals(game, mistakes):
    lost = [m['loss'] for m in mistakes if m['game_number'] == game['number']]
    return {'moves': len(game.get('moves', [])), 'mistakes': len(lost), 'pawns_lost': round(sum(lost) / 100.0, 2)}


def move_verdict(row):
    """'Nf3 +0.25/9 ok' or '... loses 1.50' for a judged search row."""
    if row['move'] is None:
        return 'no answer'
    verdict = '?' if row['mistake'] is None else ('loses %s' % pawns(row['loss']) if row['mistake'] else 'ok')
    score = 'n/a' if row['score'] is None else pawns(row['score'], True)
    return '%s %s/%s %s' % (row['move'], score, row['depth'] if row['depth'] is not None else '?', verdict)


def research_text(row):
    return '%dx %dms %s' % (row['multiple'], row['movetime_ms'], move_verdict(row))


def switch_summary(mistakes):
    """Per switch: the traced mistakes its search played soundly, and those among
    them where the plain search at the game's time still erred."""
    traced = [m for m in mistakes if m.get('switches')]
    rows = []
    for label in map(switch_label, SWITCHES):
        sound = [m for m in traced for r in m['switches'] if r['switch'] == label and r['mistake'] is False]
        alone = [m for m in sound if any(r['multiple'] == 1 and r['mistake'] for r in m['research'])]
        rows.append({'switch': label, 'traced': len(traced), 'sound': len(sound), 'sound_where_plain_errs': len(alone)})
    return rows


def text_report(games, mistakes, args, unscored, out):
    played = [g for g in games if g['side']]
    w = out.write
    limit = ('depth %d' % args.oracle_depth) if args.oracle_movetime is None \
        else ('movetime %d ms' % args.oracle_movetime)
    w('Games: %d in the file, %d played by "%s"\n' % (len(games), len(played), args.ours))
    for g in games:
        if g['skipped']:
            w('  game %d skipped: %s\n' % (g['number'], g['skipped']))
    if unscored:
        w('  %d of our moves left out: the oracle gave no score\n' % unscored)
    w('Oracle: %s, %s. A mistake loses at least %.2f pawns from a score of %+.2f or more and leaves\n'
      'less than %+.2f. Scores in pawns from our side, clamped to +-%d (mates included).\n\n'
      % (args.oracle, limit, args.threshold, args.already_lost, args.still_won, CLAMP // 100))

    ranked = sorted(mistakes, key=costliest_first)
    shown = ranked[:args.top] if args.top else ranked
    w('Mistakes, costliest first (%d of %d)\n' % (len(shown), len(ranked)))
    if shown:
        w('%4s %5s %-12s %-10s %6s %7s %7s %-8s  %s\n'
          % ('rank', 'game', 'move', 'phase', 'lost', 'before', 'after', 'oracle', 'cause'))
        for r, m in enumerate(shown, 1):
            w('%4d %5d %-12s %-10s %6s %7s %7s %-8s  %s: %s\n'
              % (r, m['game_number'], m['number'] + m['san'], m['phase'], pawns(m['loss']),
                 pawns(m['before'], True), pawns(m['after'], True), m['oracle_move'] or '-',
                 m['cause'], m['cause_text']))
        w('\n')
        for r, m in enumerate(shown, 1):
            g = m['in_game']
            in_game = 'no comment' if g is None else '%s/%s %.3fs' % (
                g['score_text'], g['depth'] if g['depth'] is not None else '?', g['time'])
            w('%d. game %d, %s%s  FEN %s\n' % (r, m['game_number'], m['number'], m['san'], m['fen']))
            w('   game %s%s | %s\n' % (in_game, ' (time guessed %.3fs)' % m['time'] if m['time_guessed'] else '',
                                     ' | '.join(research_text(row) for row in m['research'])))
            for row in m.get('switches', []):
                w('   1x with %s: %s\n' % (row['switch'], move_verdict(row)))
    w('\n%4s %-6s %-24s %-8s %9s %8s %11s\n'
      % ('game', 'ours', 'opponent', 'result', 'our moves', 'mistakes', 'pawns lost'))
    for g in played:
        t = game_totals(g, mistakes)
        ours, opponent = ('white', g['black']) if g['side'] == 'w' else ('black', g['white'])
        w('%4d %-6s %-24s %-8s %9d %8d %11.2f\n'
          % (g['number'], ours, opponent[:24], g['result'], t['moves'], t['mistakes'], t['pawns_lost']))
    phases, causes = summarise(played, mistakes)
    w('\n%-22s %8s %11s %10s\n' % ('phase', 'mistakes', 'pawns lost', 'our moves'))
    for ph in PHASES:
        row = phases[ph]
        w('%-22s %8d %11.2f %10d\n' % (ph, row['mistakes'], row['pawns_lost'], row['moves']))
    w('%-22s %8s %11s\n' % ('cause', 'mistakes', 'pawns lost'))
    for c, row in causes.items():
        if row['mistakes'] or c != CAUSE_UNKNOWN:
            w('%-22s %8d %11.2f\n' % (c, row['mistakes'], row['pawns_lost']))
    switches = switch_summary(mistakes)
    if switches[0]['traced']:
        w('\nSwitches, each alone, at the game\'s time over the %d costliest mistakes\n' % switches[0]['traced'])
        w('%-58s %6s %12s\n' % ('switch', 'sound', 'plain errs'))
        for row in switches:
            w('%-58s %6d %12d\n' % (row['switch'], row['sound'], row['sound_where_plain_errs']))
    table, left_out = depth_time_table(played)
    w('\nAverage depth and time per move, from the move comments (left out: %d moves at depth 1 or less)\n'
      % left_out)
    w('%-11s %38s %38s\n' % ('', 'ours', 'opponents'))
    w('%-11s' % 'phase' + ' %7s %8s %6s %8s %7s' % ('depth', 'time', 'moves', 'nodes', 'knps') * 2 + '\n')
    for ph in PHASES:
        cells = []
        for who in ('ours', 'theirs'):
            row = table[who][ph]
            cells += ['%.1f' % row['depth'] if row['depth'] is not None else '-',
                      '%.3fs' % row['time'] if row['time'] is not None else '-', str(row['moves']),
                      str(row['nodes']) if row['nodes'] is not None else '-',
                      str(round(row['nps'] / 1000)) if row['nps'] is not None else '-']
        w('%-11s' % ph + ' %7s %8s %6s %8s %7s' * 2 % tuple(cells) + '\n')


def json_report(games, mistakes, args, unscored):
    played = [g for g in games if g['side']]
    phases, causes = summarise(played, mistakes)
    table, left_out = depth_time_table(played)
    return {
        'settings': {'pgn': args.pgn, 'ours': args.ours, 'oracle': args.oracle, 'engine': args.engine,
                     'oracle_depth': None if args.oracle_movetime is not None else args.oracle_depth,
                     'oracle_movetime_ms': args.oracle_movetime, 'threshold': args.threshold,
                     'already_lost': args.already_lost, 'still_won': args.still_won,
                     'multiples': args.multiples, 'switches': args.switches,
                     'score_clamp': CLAMP / 100.0},
        'games': [{'number': g['number'], 'white': g['white'], 'black': g['black'], 'result': g['result'],
                   'ours': {'w': 'white', 'b': 'black'}.get(g['side']), 'skipped': g['skipped'],
                   'totals': game_totals(g, mistakes), 'moves': g.get('moves', [])}
                  for g in games],
        'mistakes': sorted(mistakes, key=costliest_first),
        'unscored_moves': unscored,
        'phases': phases, 'causes': causes,
        'depth_time': table, 'depth_time_left_out': left_out,
        'switches': switch_summary(mistakes),
    }


# ------------------------------------------------------------------------ main

def option_pair(text):
    name, sep, value = text.partition('=')
    if not sep or not name.strip():
        raise argparse.ArgumentTypeError('expected NAME=VALUE, got %r' % text)
    return name.strip(), value.strip()


def multiples_list(text):
    try:
        values = [int(v) for v in text.split(',')]
    except ValueError:
        values = []
    if not values or min(values) < 1:
        raise argparse.ArgumentTypeError('expected whole numbers like 1,4,16, got %r' % text)
    return values


def build_parser():
    p = argparse.ArgumentParser(description='Find the costly mistakes of our engine in referee games.')
    p.add_argument('pgn', help='PGN file written by the match referee (--pgnout)')
    p.add_argument('--ours', default='ZELMAR', help='text in our engine\'s player name (default ZELMAR)')
    p.add_argument('--engine', default=os.path.join(REPO, 'build', 'zelmar12mp'),
                   help='our engine, searched again at mistakes (default build/zelmar12mp)')
    p.add_argument('--oracle', default='/usr/games/stockfish', help='oracle UCI engine command')
    limit = p.add_mutually_exclusive_group()
    limit.add_argument('--oracle-depth', type=int, default=16, help='oracle search depth (default 16)')
    limit.add_argument('--oracle-movetime', type=int, help='oracle time per position in ms instead of a depth')
    p.add_argument('--threshold', type=float, default=1.2, help='pawns a mistake loses at least (1.2)')
    p.add_argument('--already-lost', type=float, default=-3.0,
                   help='moves where the oracle scored us below this many pawns are not judged (-3)')
    p.add_argument('--still-won', type=float, default=5.0,
                   help='moves after which the oracle still gives us this many pawns are not judged (5)')
    p.add_argument('--multiples', type=multiples_list, default=[1, 4, 16],
                   help='re-search times as multiples of the game time (default 1,4,16)')
    p.add_argument('--switches', type=int, default=0,
                   help='search the N costliest mistakes again at the game time with each search switch '
                        'changed alone (default 0: none)')
    p.add_argument('--log', help='the referee\'s UCI log of the same games (--log): adds nodes per move '
                                 'and per second to the depth and time table')
    p.add_argument('--top', type=int, default=0, help='list only the N costliest mistakes (default all)')
    p.add_argument('--json', help='write everything to this JSON file')
    p.add_argument('--jobs', type=int, default=1, help='engine processes searching in parallel (default 1)')
    p.add_argument('--oracle-opt', type=option_pair, action='append', default=[], metavar='NAME=VALUE')
    p.add_argument('--ours-opt', type=option_pair, action='append', default=[], metavar='NAME=VALUE',
                   help='more options for our engine (it always gets one thread, Hash 16, no book or learning)')
    p.add_argument('--engine-timeout', type=float, default=300.0,
                   help='seconds an engine may take beyond its search limit before it is restarted (300)')
    p.add_argument('--chesscore-dir', default=os.path.normpath(os.path.join(REPO, '..', 'shared', 'tools', 'match')),
                   help='folder of the referee\'s chesscore.py (default ../shared/tools/match)')
    return p


def main(argv=None):
    args = build_parser().parse_args(argv)
    if args.jobs < 1 or args.top < 0 or args.switches < 0 or (args.oracle_movetime is None and args.oracle_depth < 1):
        progress('error: --jobs and --oracle-depth must be 1 or more, --top and --switches 0 or more')
        return 1
    args.threshold_cp = round(args.threshold * 100)
    args.already_lost_cp = round(args.already_lost * 100)
    args.still_won_cp = round(args.still_won * 100)
    if not os.path.isfile(os.path.join(args.chesscore_dir, 'chesscore.py')):
        progress('error: no chesscore.py in %s (give --chesscore-dir)' % args.chesscore_dir)
        return 2
    sys.path.insert(0, args.chesscore_dir)
    import chesscore
    try:
        with open(args.pgn, encoding='utf-8', errors='replace') as f:
            text = f.read()
        games = replay_games(read_pgn_games(text), chesscore, args.ours)
        if not games:
            raise BadInput('no games')
        if args.log:
            progress('log: %d searches matched' % read_search_log(args.log, games))
    except OSError as e:
        progress("error: cannot read %s: %s" % (e.filename or args.pgn, e.strerror))
        return 1
    except BadInput as e:
        progress('error: %s: %s' % (args.pgn, e))
        return 1
    try:
        mistakes, unscored = Analysis(games, args, chesscore).run()
    except EngineFailure as e:
        progress('error: %s' % e)
        return 2
    except KeyboardInterrupt:
        progress('interrupted')
        return 1
    text_report(games, mistakes, args, unscored, sys.stdout)
    if args.json:
        with open(args.json, 'w', encoding='utf-8') as f:
            json.dump(json_report(games, mistakes, args, unscored), f, indent=1)
            f.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
