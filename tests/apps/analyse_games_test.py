#!/usr/bin/env python3
"""The game-analysis tool on a two-game fixture, with our own engine as the oracle.

    analyse_games_test.py ENGINE

In two_games.pgn our engine plays 3.Qxe5+?? (the queen taken by the knight)
in game 1 and only sound moves in game 2, which starts from a FEN. The tool
must list exactly that move, in the opening, with the search as its cause (our
engine finds a sound move at once), and nothing from game 2; traced with every
search switch, each search finds a sound move too. Faulty PGN files
must be refused with a message and a non-zero exit before any engine starts.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', '..', 'apps', 'analyse_games.py')
FIXTURE = os.path.join(HERE, 'two_games.pgn')
# The referee's UCI log of some of game 1's searches: our e4 (depth 1, left out of
# the table), Qh5 (30000 nodes in 30 ms) and Qxe5+ (10000 in 20 ms); the
# opponent's e5 (52000 in 52 ms, its last info line counts) and Nc6 (no info).
LOG = os.path.join(HERE, 'two_games.log')

# (what is wrong, PGN text, words of the error message)
BAD_PGN = [
    ('illegal move', '[White "ZELMAR 12 MP"]\n[Black "X"]\n\n1. e4 e5 2. Ke3 *\n', ['2.Ke3', 'not legal']),
    ('FEN without kings', '[White "ZELMAR 12 MP"]\n[Black "X"]\n[SetUp "1"]\n[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n'
     '1. e4 *\n', ['FEN', 'king']),
    ('comment not closed', '[White "ZELMAR 12 MP"]\n[Black "X"]\n\n1. e4 {+0.20/9 0.1s e5 *\n', ['comment']),
    ('no game at all', '\n', ['no games']),
]


def run(args):
    return subprocess.run([sys.executable, TOOL] + args, capture_output=True, text=True, timeout=120)


def check(failures, condition, text):
    if not condition:
        failures.append(text)


def main():
    engine = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'analysis.json')
        # Our engine as the oracle at a small depth; it needs no other engine installed.
        done = run([FIXTURE, '--ours', 'ZELMAR 12 MP', '--oracle', engine, '--oracle-depth', '6',
                    '--engine', engine, '--switches', '1', '--log', LOG, '--json', out])
        check(failures, done.returncode == 0, 'analysis exit status %d: %s' % (done.returncode, done.stderr))
        if done.returncode == 0:
            report = json.load(open(out))
            found = [(m['game_number'], m['number'] + m['san'], m['phase'], m['cause'], m['oracle_move'] is not None)
                     for m in report['mistakes']]
            check(failures, found == [(1, '3.Qxe5+', 'opening', 'search', True)],
                  'expected only game 1 3.Qxe5+ (opening, search), got %s' % found)
            for m in report['mistakes']:
                check(failures, m['loss'] >= 500 and [r['multiple'] for r in m['research']] == [1, 4, 16],
                      'a queen for a pawn with re-searches at 1x, 4x, 16x: %s' % m)
                check(failures, all(r['move'] and r['mistake'] is False for r in m['research'][1:]),
                      'longer searches should find a sound move: %s' % m['research'])
                switches = [r['switch'].split(' (')[0] for r in m.get('switches', [])]
                check(failures, switches == ['Selectivity 6', 'Selectivity 5', 'Smart Search false', 'Futility false',
                                             'Forward Pruning 0', 'Optimistic Search false', 'Threat Depth 7',
                                             'Combinations true'],
                      'one search per switch expected: %s' % switches)
                check(failures, all(r['move'] and r['mistake'] is False for r in m.get('switches', [])),
                      'every switched search should find a sound move: %s' % m.get('switches'))
            games = {g['number']: g for g in report['games']}
            check(failures, games[2]['ours'] == 'black' and len(games[2]['moves']) == 5
                  and all(m['loss'] < 120 for m in games[2]['moves']),
                  'game 2 (from a FEN): five sound moves of ours expected: %s' % games[2])
            check(failures, report['phases']['opening']['mistakes'] == 1
                  and report['causes']['search']['pawns_lost'] >= 5, 'summary: %s %s'
                  % (report['phases'], report['causes']))
            sizes = [(who, report['depth_time'][who]['opening'][k]) for who in ('ours', 'theirs')
                     for k in ('nodes', 'nps')]
            check(failures, sizes == [('ours', 20000), ('ours', 800000), ('theirs', 52000), ('theirs', 1000000)],
                  'nodes per move and per second from the log: %s' % sizes)
            check(failures, [r['sound'] for r in report['switches']] == [1] * 8,
                  'switch summary: %s' % report['switches'])
            check(failures, '3.Qxe5+' in done.stdout and 'search' in done.stdout
                  and '1x with Selectivity 6 (no null move): ' in done.stdout, 'text report:\n' + done.stdout)

        # A game our engine did not play is skipped without starting any engine.
        skipped = run([FIXTURE, '--ours', 'NOBODY', '--oracle', '/nonexistent'])
        check(failures, skipped.returncode == 0 and skipped.stdout.count('skipped: our engine') == 2,
              'games without our engine should be skipped: %s %s' % (skipped.stdout, skipped.stderr))

        for what, text, words in BAD_PGN:
            path = os.path.join(folder, 'bad.pgn')
            with open(path, 'w') as f:
                f.write(text)
            refused = run([path, '--oracle', '/nonexistent', '--engine', '/nonexistent'])
            check(failures, refused.returncode == 1 and all(w in refused.stderr for w in words)
                  and not refused.stdout,
                  '%s: expected exit 1 with %s, got %d: %s' % (what, words, refused.returncode, refused.stderr))
    for failure in failures:
        print('FAIL:', failure)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
