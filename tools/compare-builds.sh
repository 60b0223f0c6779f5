#!/usr/bin/env bash
# Compares the working tree's build with a build of another commit, for a change that must not
# alter what a user hears or a host sees, nor slow the engine down. The other commit is checked out
# beside the working tree (build/compare/<commit>/src, a detached git worktree) and built into its
# own folder with the shared ccache. Then:
#  - both benchmarks render their two patches in both maths forms, with the AVX2+FMA and the x86-64
#    build of the fast form, on their own clock and on a looping host transport; the WAV files are
#    compared byte for byte, with the difference in dB where they differ;
#  - both bundles render under talvorn-host at several block sizes; audio and MIDI out compared;
#  - the `talvorn-host info` listings and the saved state bytes are compared;
#  - tools/benchmark/callgrind-blocks.sh counts the instructions per block of both benchmarks;
#  - both benchmarks are timed interleaved (old, new, old, new ...) on one core, and the medians of
#    their real-time factors are printed with their spread.
# Exits with 1 when any byte comparison differs.
#
#   tools/compare-builds.sh [options] [commit]
#
# commit: what to compare with; by default the commit where this branch left main, or HEAD's parent
# when HEAD is on main.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"

usage() {
    cat <<'EOF'
usage: tools/compare-builds.sh [options] [commit]
  --no-callgrind       skip the instruction counts (the slowest part)
  --no-timing          skip the interleaved timings
  --rounds N           timed runs of each build (default 5, at least 5 for a report)
  --seconds S          audio seconds per patch in a timed run (default 20)
  --render-seconds S   length of the compared benchmark renders (default 10)
  --callgrind-seconds S  length of the counted renders (default 3)
  --core N             core the timed runs are pinned to (default: the last one)
  --jobs N             parallel compile jobs (default 3)
  --clean              remove the other commit's worktree and build afterwards
EOF
}

rounds=5
seconds=20
renderSeconds=10
callgrindSeconds=3
core=$(($(nproc) - 1))
jobs=3
callgrind=1
timing=1
clean=0
commit=""
while [ $# -gt 0 ]; do
    case "$1" in
        --no-callgrind) callgrind=0 ;;
        --no-timing) timing=0 ;;
        --rounds) rounds="$2"; shift ;;
        --seconds) seconds="$2"; shift ;;
        --render-seconds) renderSeconds="$2"; shift ;;
        --callgrind-seconds) callgrindSeconds="$2"; shift ;;
        --core) core="$2"; shift ;;
        --jobs) jobs="$2"; shift ;;
        --clean) clean=1 ;;
        -h | --help) usage; exit 0 ;;
        -*) echo "unknown option $1" >&2; usage >&2; exit 2 ;;
        *) commit="$1" ;;
    esac
    shift
done

if [ -z "$commit" ]; then
    commit="$(git -C "$root" merge-base HEAD main 2>/dev/null || git -C "$root" rev-parse HEAD)"
    if [ "$commit" = "$(git -C "$root" rev-parse HEAD)" ]; then
        commit="HEAD^"
    fi
fi
old="$(git -C "$root" rev-parse --short=10 "$commit^{commit}")"
place="$root/build/compare/$old"
src="$place/src"
results="$place/results"
mkdir -p "$results"
stage() { echo "== $1 ($(date +%T))"; }

# --- builds -------------------------------------------------------------------------------------
targets=(TALVORN_VST3 talvorn-host talvorn-benchmark)
build() { # source folder, build folder, cmake options...
    local source="$1" binary="$2"
    shift 2
    if [ ! -f "$binary/build.ninja" ]; then
        CCACHE_BASEDIR="$source" cmake -S "$source" -B "$binary" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    fi
    CCACHE_BASEDIR="$source" nice cmake --build "$binary" --parallel "$jobs" --target "${targets[@]}" |
        grep -vE '^\[[0-9]+/[0-9]+\] (Building|Linking)' || true
}

stage "building $old in $place"
if [ ! -d "$src" ]; then
    git -C "$root" worktree add --detach -q "$src" "$old"
fi
build "$src" "$place/build" -DTALVORN_BUILD_TESTS=OFF
stage "building the working tree ($(git -C "$root" rev-parse --short=10 HEAD)$(git -C "$root" diff --quiet HEAD || echo ', with changes'))"
build "$root" "$root/build"

declare -A bench host bundle
for side in old new; do
    dir="$place/build"
    [ "$side" = new ] && dir="$root/build"
    bench[$side]="$dir/tools/benchmark/talvorn-benchmark"
    host[$side]="$dir/tools/host/talvorn-host"
    bundle[$side]="$dir/TALVORN_artefacts/Release/VST3/TALVORN.vst3"
done

# --- byte comparisons ---------------------------------------------------------------------------
helper="$results/compare.py"
cat >"$helper" <<'EOF'
import array, math, statistics, sys

def wav_samples(path):
    data = open(path, "rb").read()
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[14:16], "little"))
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt != (3, 32) or samples is None:
        sys.exit(f"{path}: not a 32-bit float WAV")
    return array.array("f", samples)

def wavdiff(a, b):
    old, new = wav_samples(a), wav_samples(b)
    if len(old) != len(new):
        print(f"lengths differ ({len(old)} and {len(new)} samples)")
        return
    signal = sum(x * x for x in old)
    diff = sum((x - y) * (x - y) for x, y in zip(old, new))
    peak = max(abs(x - y) for x, y in zip(old, new))
    db = 10 * math.log10(diff / signal) if diff > 0 and signal > 0 else float("-inf")
    print(f"difference {db:.1f} dB of the old render's energy, largest sample difference {peak:.3g}")

def stats(values):
    v = sorted(float(x) for x in values)
    m = statistics.median(v)
    print(f"median {m:6.1f}x, range {v[0]:.1f} to {v[-1]:.1f} ({100 * (v[-1] - v[0]) / m:.1f} % of the median)")

def ratio(old, new):
    o, n = statistics.median(map(float, old.split())), statistics.median(map(float, new.split()))
    print(f"new/old {n / o:.3f}")

{"wavdiff": lambda: wavdiff(*sys.argv[2:4]), "stats": lambda: stats(sys.argv[2:]),
 "ratio": lambda: ratio(*sys.argv[2:4])}[sys.argv[1]]()
EOF

same=0
differ=0
compare() { # what, old file, new file, wav|text
    if cmp -s "$2" "$3"; then
        same=$((same + 1))
        printf '  %-50s identical\n' "$1"
    else
        differ=$((differ + 1))
        printf '  %-50s DIFFER: ' "$1"
        if [ "$4" = wav ]; then python3 "$helper" wavdiff "$2" "$3"; else echo "diff $2 $3"; fi
    fi
}

stage "benchmark renders, $renderSeconds s of each patch"
# The free-running clock, and a host transport that loops every two bars, so the clock relocks.
for side in old new; do
    for instructions in wide plain; do
        for transport in free host; do
            run="$side-$instructions-$transport"
            "${bench[$side]}" --seconds "$renderSeconds" --patch both --maths both --instructions "$instructions" \
                --transport "$transport" --cpu -1 --render "$results/$run.wav" >"$results/$run.log"
        done
    done
done
for instructions in wide plain; do
    for transport in free host; do
        for patch in poweron heavy; do
            for maths in fast reference; do
                name="$instructions-$transport-$patch-$maths"
                compare "benchmark $patch, $maths, $instructions, $transport clock" "$results/old-$name.wav" \
                    "$results/new-$name.wav" wav
            done
        done
    done
done

# The every-route-kind patch: events, envelope times, an LFO rate, a rhythm division and a level.
routes=(--set-text daw_sync=Off --set-text manual_play=On
    --set-text "patch1_source=Rhythm 3" --set-text patch1_destination=TRIGGER --set patch1_amount=1
    --set-text "patch2_source=LFO 1" --set-text "patch2_destination=SEQ2 CLOCK" --set patch2_amount=0.9
    --set-text "patch3_source=SEQ1 CV" --set-text patch3_destination=RESET --set patch3_amount=0.95
    --set-text "patch4_source=LFO 2" --set-text "patch4_destination=VCF ATTACK" --set patch4_amount=0.85
    --set-text "patch5_source=VCF EG" --set-text "patch5_destination=VCA DECAY" --set patch5_amount=0.25
    --set-text "patch6_source=LFO 1" --set-text "patch6_destination=LFO 2 RATE" --set patch6_amount=0.75
    --set-text "patch7_source=Gate" --set-text "patch7_destination=RHYTHM 1 DIV" --set patch7_amount=0.65
    --set-text "patch8_source=VCA EG" --set-text "patch8_destination=Filter Resonance" --set patch8_amount=0.7)
stage "host renders of both bundles"
for side in old new; do
    for block in 1 64 512 4096; do
        "${host[$side]}" render "${bundle[$side]}" --out "$results/$side-scale-$block.wav" --block "$block" \
            --seconds 4 --pattern scale --tempo 120 --playing --set-text filter_cutoff=1000 \
            --midi-out "$results/$side-scale-$block.txt" >/dev/null
        "${host[$side]}" render "${bundle[$side]}" --out "$results/$side-routes-$block.wav" --block "$block" \
            --seconds 4 --pattern legato "${routes[@]}" --midi-out "$results/$side-routes-$block.txt" >/dev/null
    done
    "${host[$side]}" info "${bundle[$side]}" --out "$results/$side-info.json" >/dev/null
    "${host[$side]}" state "${bundle[$side]}" --save "$results/$side-state.bin" "${routes[@]}" >/dev/null
    "${host[$side]}" state "${bundle[$side]}" --save "$results/$side-component.bin" --component "${routes[@]}" \
        >/dev/null
done
for block in 1 64 512 4096; do
    for render in scale routes; do
        compare "host $render, blocks of $block" "$results/old-$render-$block.wav" \
            "$results/new-$render-$block.wav" wav
        compare "host $render MIDI out, blocks of $block" "$results/old-$render-$block.txt" \
            "$results/new-$render-$block.txt" text
    done
done
compare "host info listing" "$results/old-info.json" "$results/new-info.json" text
compare "saved state (host container)" "$results/old-state.bin" "$results/new-state.bin" text
compare "saved state (component)" "$results/old-component.bin" "$results/new-component.bin" text
echo "  $same identical, $differ differ"

# --- instruction counts -------------------------------------------------------------------------
if [ "$callgrind" = 1 ]; then
    stage "instructions per block under callgrind, $callgrindSeconds s of each patch"
    for instructions in wide plain; do
        for side in old new; do
            "$root/tools/benchmark/callgrind-blocks.sh" "${bench[$side]}" --seconds "$callgrindSeconds" \
                --patch both --maths fast --instructions "$instructions" >"$results/$side-$instructions-blocks.txt"
        done
        for patch in poweron heavy; do
            o="$(sed -n "s/^$patch fast: .* median \([0-9]*\) instructions.*/\1/p" "$results/old-$instructions-blocks.txt")"
            n="$(sed -n "s/^$patch fast: .* median \([0-9]*\) instructions.*/\1/p" "$results/new-$instructions-blocks.txt")"
            awk -v p="$patch" -v i="$instructions" -v o="$o" -v n="$n" 'BEGIN {
                printf "  %-7s %-5s median block: old %9d, new %9d instructions, %+.2f %%\n", p, i, o, n, 100 * (n - o) / o }'
        done
    done
fi

# --- timings ------------------------------------------------------------------------------------
if [ "$timing" = 1 ]; then
    stage "real-time factors, $rounds runs of each build interleaved, $seconds s of each patch on core $core"
    declare -A factors
    for ((r = 1; r <= rounds; r++)); do
        for side in old new; do
            log="$results/$side-timing-$r.log"
            "${bench[$side]}" --seconds "$seconds" --patch both --maths fast --cpu "$core" >"$log"
            for patch in poweron heavy; do
                factors[$side-$patch]+=" $(sed -n "s/^$patch fast: .*real-time factor \([0-9.]*\)/\1/p" "$log")"
            done
        done
    done
    for patch in poweron heavy; do
        for side in old new; do
            printf '  %-7s %s: ' "$patch" "$side"
            # shellcheck disable=SC2086
            python3 "$helper" stats ${factors[$side-$patch]}
        done
        printf '  %-7s      ' "$patch"
        python3 "$helper" ratio "${factors[old-$patch]}" "${factors[new-$patch]}"
    done
fi

if [ "$clean" = 1 ]; then
    git -C "$root" worktree remove --force "$src"
    rm -rf "$place"
else
    echo "renders and logs: $results"
fi
[ "$differ" -eq 0 ]
