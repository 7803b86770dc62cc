#!/usr/bin/env bash
# Solve of this tree against the engine of a reference commit, in one run:
# builds the reference's engine into a build folder of its own (from
# `git archive`, so the work tree is not touched), or takes a build of it
# that is there already ($TALVO_REF_BUILD, holding bench/solve/solve_dump
# and solve_time), then
#  - compares solve_dump of both on every case it has, byte for byte,
#    with design reuse and without, and where they differ says how many
#    lines of each case differ;
#  - runs Get Data, Solve, Set Data, Save, a reopen, Get Data and Qsolve
#    on generated towns drawn as drawings (solve_reload, this tree's
#    program built on both engines) and says, for each engine, how many
#    lines of Qsolve's design differ from Solve's (and apart, how many only
#    in the last bits of their levels): none may on this tree;
#  - times Solve on the 32,767-line tree (and 4,096 lines), the two engines
#    taking turns on one processor (taskset, $TALVO_CPU, default 1), and
#    prints the best time of each, their ratio, the growth from 4,096 to
#    32,767 lines, and the page faults of each one's first solve in a
#    process (fewest of the rounds).
#
# usage: bench/solve/compare_reference.sh [reference commit] [rounds]
#   The reference defaults to the engine this work started from. This
#   tree's build is $TALVO_BUILD_DIR (default build/), built first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
ref=${1:-58b64e2}
rounds=${2:-3}
build=${TALVO_BUILD_DIR:-$root/build}
sha=$(git -C "$root" rev-parse --short "$ref^{commit}")
refsrc=${TMPDIR:-/tmp}/talvo-solve-ref-$sha
refbuild=${TALVO_REF_BUILD:-$refsrc/build}
pin=()
if command -v taskset > /dev/null; then pin=(taskset -c "${TALVO_CPU:-1}"); fi

if [ -n "${TALVO_REF_BUILD:-}" ]; then
  :
elif [ ! -f "$refsrc/CMakeLists.txt" ]; then
  mkdir -p "$refsrc"
  git -C "$root" archive "$sha" | tar -x -C "$refsrc"
fi
if [ -z "${TALVO_REF_BUILD:-}" ]; then
  # The timing and reload programs are this tree's; they use only the
  # commands.
  cp "$root/bench/solve/solve_time.cpp" "$root/bench/solve/solve_reload.cpp" "$refsrc/bench/solve/"
  if ! grep -q solve_time "$refsrc/bench/solve/CMakeLists.txt"; then
    printf '%s\n' 'add_executable(solve_time solve_time.cpp)' \
      'target_link_libraries(solve_time PRIVATE talvo_engine talvo_model)' >> "$refsrc/bench/solve/CMakeLists.txt"
  fi
  if ! grep -q solve_reload "$refsrc/bench/solve/CMakeLists.txt"; then
    printf '%s\n' 'add_executable(solve_reload solve_reload.cpp)' \
      'target_link_libraries(solve_reload PRIVATE talvo_plan_annotation talvo_capture talvo_engine talvo_model)' \
      >> "$refsrc/bench/solve/CMakeLists.txt"
  fi
  launcher=()
  if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$refsrc" -B "$refbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_GUI=OFF \
    -DTALVO_BUILD_TESTS=OFF "${launcher[@]}" > /dev/null
  cmake --build "$refbuild" --target solve_dump solve_time solve_reload > /dev/null
fi
cmake --build "$build" --target solve_dump solve_time solve_reload > /dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
same=yes
# How many lines of each case have a record that differs in some command.
changed_lines() {
  awk '
    FNR == 1 { ++file }
    /^case / { c = $0; s = 0; if (file == 2 && !(c in seen)) { order[++n] = c; seen[c] = 1 } next }
    /^(solve|qsolve|latral|solve again) completed/ { ++s; next }
    /^line =/ {
      key = c SUBSEP s SUBSEP $2
      if (file == 1) ref[key] = $0
      else if (ref[key] != $0 && !((c SUBSEP $2) in counted)) { counted[c SUBSEP $2] = 1; ++diff[c] }
    }
    END { for (k = 1; k <= n; ++k) printf "  %s: %d lines differ\n", order[k], diff[order[k]] }' "$1" "$2"
}
for mode in reuse noreuse; do
  "$refbuild/bench/solve/solve_dump" "$out/ref-$mode.txt" "$mode"
  "$build/bench/solve/solve_dump" "$out/new-$mode.txt" "$mode"
  if cmp -s "$out/ref-$mode.txt" "$out/new-$mode.txt"; then
    echo "solve_dump $mode: identical ($(wc -c < "$out/new-$mode.txt") bytes)"
  else
    echo "solve_dump $mode: DIFFERENT"
    cmp "$out/ref-$mode.txt" "$out/new-$mode.txt" | head -1 || true
    changed_lines "$out/ref-$mode.txt" "$out/new-$mode.txt"
    same=no
  fi
done

# Qsolve after a reload, line by line against Solve, on each engine.
for side in ref new; do
  bin=$refbuild
  [ "$side" = new ] && bin=$build
  mkdir -p "$out/reload-$side"
  "$bin/bench/solve/solve_reload" "$out/reload-$side" > "$out/reload-$side.txt" || true
done
echo "Qsolve after Set Data and a reload against Solve, lines whose design differs:"
awk -v ref="$sha" '
  FNR == 1 { ++file }
  /^town / { t = substr($0, 6); if (file == 1) order[++n] = t; next }
  / lines differ \(Solve/ { match($0, /levels of [0-9]+/); count[file, t] = $1 " of " $3 " (levels of " substr($0, RSTART + 10, RLENGTH - 10) " more in their last bits)" }
  END { for (k = 1; k <= n; ++k) printf "  town %s: reference (%s) %s, new %s\n", order[k], ref, count[1, order[k]], count[2, order[k]] }
' "$out/reload-ref.txt" "$out/reload-new.txt"
if [ "$(tail -1 "$out/reload-new.txt")" != "0 lines differ" ]; then
  echo "  Qsolve after a reload differs from Solve on this tree:"
  grep -E '^  line' "$out/reload-new.txt" | head -20
  same=no
fi

for ((r = 1; r <= rounds; ++r)); do
  "${pin[@]}" "$refbuild/bench/solve/solve_time" 4096 32767 | sed 's/^/ref /' >> "$out/times"
  "${pin[@]}" "$build/bench/solve/solve_time" 4096 32767 | sed 's/^/new /' >> "$out/times"
done
awk -v ref="$sha" '
  { key = $1 " " $2; if (!(key in best) || $3 < best[key]) best[key] = $3
    if (!(key in faults) || $4 < faults[key]) faults[key] = $4 }
  END {
    for (n = 0; n < 2; ++n) {
      lines = n == 0 ? 4096 : 32767
      r = best["ref " lines]; w = best["new " lines]
      printf "%6d lines  reference (%s) %8.3f s  new %8.3f s  new/reference %.2f  page faults of a first solve %d / %d\n",
        lines, ref, r, w, w / r, faults["ref " lines], faults["new " lines]
    }
    printf "growth 4096 -> 32767 lines: reference %.1f  new %.1f\n",
      best["ref 32767"] / best["ref 4096"], best["new 32767"] / best["new 4096"]
  }' "$out/times"
echo "goal: new/reference at most 1.35 on 32767 lines, growth under 10, dumps identical, no line differing after a reload"
[ "$same" = yes ]
