#!/usr/bin/env bash
# Counts the instructions of every block the engine benchmark renders, under valgrind's callgrind, so
# that a slow block found by the timings can be told from machine noise: a block that really costs
# more also executes more instructions. Prints, for each render, the median and the worst block
# (the first block left out, as the benchmark does) and their ratio.
#
#   tools/benchmark/callgrind-blocks.sh build/tools/benchmark/talvorn-benchmark --seconds 10 --patch heavy
#
# Options after the benchmark's path go to the benchmark (--seconds, --patch, --maths, --transport).
# Callgrind runs some fifty times slower than the machine, so keep the renders short.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/talvorn-benchmark [benchmark options]" >&2
    exit 2
fi
benchmark="$1"
shift

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$dir/blocks.out" --dump-instr=no --dump-line=no \
    "$benchmark" --cpu -1 "$@" --callgrind-blocks >"$dir/benchmark.log" 2>"$dir/valgrind.log"

# One dump per block, numbered in render order; the last file holds what ran after the last block.
mapfile -t renders < <(grep "real-time factor" "$dir/benchmark.log" | sed 's/:.*//')
# Sorted by the dump number alone: the temporary folder's name may hold dots of its own.
mapfile -t counts < <(for n in $(ls "$dir" | sed -n 's/^blocks\.out\.\([0-9]*\)$/\1/p' | sort -n); do
    sed -n 's/^summary: *//p; s/^totals: *//p' "$dir/blocks.out.$n" | head -1
done)
if [ "${#renders[@]}" -eq 0 ] || [ "${#counts[@]}" -eq 0 ]; then
    echo "no block counts: see $dir" >&2
    cat "$dir/valgrind.log" >&2
    exit 1
fi

perRender=$(( ${#counts[@]} / ${#renders[@]} ))
for r in "${!renders[@]}"; do
    # Block numbers as the benchmark counts them; the first block pays for cold caches.
    slice="$(printf '%s\n' "${counts[@]:$(( r * perRender )):perRender}" | awk 'NR > 1 { print NR - 1, $1 }')"
    worst="$(sort -k2,2n <<<"$slice" | tail -1)"
    median="$(cut -d' ' -f2 <<<"$slice" | sort -n | awk '{ v[NR] = $1 }
        END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
    awk -v name="${renders[$r]}" -v blocks="$perRender" -v median="$median" -v worst="${worst#* }" \
        -v at="${worst%% *}" 'BEGIN {
        printf "%s: %d blocks, median %.0f instructions, worst %.0f (block %d), worst/median %.2f\n",
               name, blocks, median, worst, at, worst / median }'
done
