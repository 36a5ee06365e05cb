#!/bin/bash
# Long-run soak: the main edition against the second edition at a fast time
# control, both with two search threads, in blocks of games that each change
# some options (hash size, MultiPV, playing style, selectivity, strength limit,
# pondering through ponder_proxy.py). Every block's games go to one PGN file
# and are re-read by the match referee's PGN checker; a summary of crashes,
# hangs, illegal moves and time losses is printed at the end.
#   apps/soak/run_soak.sh BUILD_DIR [GAMES_PER_BLOCK] [TIME_CONTROL]
# Defaults: 20 games per block (10 blocks = 200 games), 2+0.02.
# Needs the match referee in $MATCH_TOOLS (default /work/shared/tools/match).
set -u
build=$(cd "${1:?build directory}" && pwd)
games=${2:-20}
tc=${3:-2+0.02}
tools=${MATCH_TOOLS:-/work/shared/tools/match}
here=$(cd "$(dirname "$0")" && pwd)
out=${SOAK_DIR:-$PWD/soak}
mkdir -p "$out/main" "$out/second"

main="$build/zelmar12mp"
second="$build/zelmarvs07mp"
proxy="python3 $here/ponder_proxy.py"

# One block per line: a name, then match.py option arguments for it (shell
# quoting: option names and values may hold spaces). PONDER_A / PONDER_AB put
# the main edition, or both, behind the ponder proxy with "Ponder" on.
blocks=(
  "defaults|"
  "hash-and-multipv|--opt Hash=64 --opt MultiPV=3"
  "small-hash|--opt Hash=1 --opt-a 'Retain Hash=false'"
  "aggressive-solid|--opt-a 'Playing Style=Aggressive' --opt-b 'Playing Style=Solid'"
  "selectivity-low|--opt Selectivity=2 --opt-a 'Forward Pruning=4'"
  "sharpen-pv|--opt-a 'Sharpen PV=true' --opt-b Combinations=true"
  "strength-limit|--opt-a UCI_LimitStrength=true --opt-a UCI_Elo=1800"
  "ponder-main|PONDER_A"
  "ponder-both|PONDER_AB"
  "one-thread-ponder|PONDER_A ONE_THREAD"
)

for block in "${blocks[@]}"; do
  name=${block%%|*}
  eval "args=(${block#*|})"
  a="$main"; b="$second"; threads=("--opt" "Core Threads=2")
  case "${args[0]:-}" in
    PONDER_AB) a="$proxy $main"; b="$proxy $second"; args=(--opt Ponder=true "${args[@]:1}") ;;
    PONDER_A) a="$proxy $main"; args=(--opt-a Ponder=true "${args[@]:1}") ;;
  esac
  if [ ${#args[@]} -gt 0 ] && [ "${args[-1]}" = ONE_THREAD ]; then unset 'args[-1]'; threads=("--opt" "Core Threads=1"); fi
  echo "== block $name: ${threads[*]} ${args[*]}"
  python3 "$tools/match.py" -a "$a" -b "$b" --tc "$tc" --games "$games" \
      --openings "$tools/openings.epd" --random-openings --seed "$RANDOM" \
      --cwd-a "$out/main" --cwd-b "$out/second" \
      --pgnout "$out/$name.pgn" --log "$out/$name.log" "${threads[@]}" "${args[@]}" >"$out/$name.txt" 2>&1
  echo "   exit $? : $(grep '^Score' "$out/$name.txt" | tail -1)"
done

echo "== summary"
cat "$out"/*.pgn > "$out/all.pgn"
echo "games: $(grep -c '^\[Round' "$out/all.pgn")"
grep -h '^\[Termination' "$out/all.pgn" | sort | uniq -c
grep -h -o '{[^}]*\(loses on time\|illegal move\|exits\|abandon\)[^}]*}' "$out/all.pgn" | sort | uniq -c
python3 "$tools/pgncheck.py" "$out/all.pgn" | tail -3
for side in main second; do
  pgn=$(ls "$out/$side"/*.pgn 2>/dev/null | head -1)
  [ -n "$pgn" ] && echo "$side engine's own PGN: $(grep -c '^\[Event' "$pgn") games in $pgn"
done
[ -f "$out/main/debug.txt" ] && { echo "debug.txt of the main edition:"; cat "$out/main/debug.txt"; }
[ -f "$out/second/debug.txt" ] && { echo "debug.txt of the second edition:"; cat "$out/second/debug.txt"; }
exit 0
