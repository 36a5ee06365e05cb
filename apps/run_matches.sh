#!/bin/sh
# Plays a short test match of the main edition against an opponent through the
# match referee, then re-checks the PGN.
#   apps/run_matches.sh BUILD_DIR [GAMES] [OPPONENT_CMD] [more match.py options]
# The opponent defaults to the second edition from the same build. Output goes to
# ./match.pgn and ./match.log (raw UCI traffic, for finding protocol faults).
set -e
build=$(cd "${1:?build directory}" && pwd)
games=${2:-10}
opponent=${3:-$build/zelmarvs07mp}
[ $# -ge 3 ] && shift 3 || shift $#
tools=/work/shared/tools/match
python3 "$tools/match.py" -a "$build/zelmar12mp" -b "$opponent" --tc 10+0.1 --games "$games" \
    --concurrency 1 --openings "$tools/openings.epd" --pgnout match.pgn --log match.log "$@"
python3 "$tools/pgncheck.py" match.pgn
