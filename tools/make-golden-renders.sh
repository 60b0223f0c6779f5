#!/usr/bin/env bash
# Makes the committed golden files again from the built tree (build/): tests/golden/renders.inc, the
# summaries of the golden renders, and tests/golden/parameters.inc, the listing of every parameter.
# The tests compare the sound and the parameters with them, so run this only for a deliberate change
# of the sound or of a parameter, and say so in the commit that carries the new files.
# It builds first, writes both files, builds again and runs the tests that read them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"

"$root/scripts/build" >/dev/null
TALVORN_MAKE_GOLDEN="$root/tests/golden" "$root/build/tests/plugin_tests" --gtest_filter='Golden.*' |
    grep '^\[ golden'
cmake --build "$root/build" --target plugin_tests host_tests >/dev/null
"$root/build/tests/plugin_tests" --gtest_filter='Golden.*' | grep -E '^\[  (PASSED|FAILED) '
"$root/build/tests/host/host_tests" --bundle="$bundle_linux" --gtest_filter='GoldenHostTest.*' |
    grep -E '^\[  (PASSED|FAILED) '
git -C "$root" diff --stat -- tests/golden
