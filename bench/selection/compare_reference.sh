#!/usr/bin/env bash
# paper_space_bench built against a reference build and against this tree,
# the two taking turns; prints each figure of both, best of the rounds,
# and their ratio (reference / this tree: above 1 is faster here).
#
# usage: bench/selection/compare_reference.sh [reference source] [reference build] [rounds] [bench args...]
#   Defaults: /work/ref, /work/ref/build, 3. This tree's build is
#   $TALVO_BUILD_DIR (default build/), built first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
refsrc=${1:-/work/ref}
refbuild=${2:-/work/ref/build}
rounds=${3:-3}
shift $(( $# < 3 ? $# : 3 ))
build=${TALVO_BUILD_DIR:-$root/build}
cmake --build "$build" --target paper_space_bench > /dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
${CXX:-g++} -std=c++20 -O2 -g -DNDEBUG -I"$refsrc" "$root/bench/selection/paper_space_bench.cpp" \
  "$refbuild/cad/libtalvo_cad.a" "$refbuild/common/libtalvo_common.a" -pthread -o "$out/ref_bench"
for ((r = 1; r <= rounds; ++r)); do
  "$out/ref_bench" "$@" | sed 's/^/ref|/' >> "$out/runs"
  "$build/bench/selection/paper_space_bench" "$@" | sed 's/^/new|/' >> "$out/runs"
done
# Lines are "<what, padded to 44> <value> <unit> ...": best (least) value of each.
awk -F'|' '{
  what = substr($2, 1, 44); rest = substr($2, 45); split(rest, v, " ");
  key = what; val = v[1] + 0; unit = v[2];
  if (!(key in order)) { order[key] = ++n; names[n] = key; units[key] = unit }
  if ($1 == "ref") { if (!(key in ref) || val < ref[key]) ref[key] = val; if (v[4] == "found") rf[key] = v[3] }
  else { if (!(key in neu) || val < neu[key]) neu[key] = val; if (v[4] == "found") nf[key] = v[3] }
}
END {
  printf "%-44s %12s %12s %8s\n", "", "reference", "this tree", "ratio";
  for (i = 1; i <= n; ++i) { k = names[i];
    ratio = neu[k] > 0 ? ref[k] / neu[k] : 0
    differs = rf[k] != nf[k] ? "  FOUND DIFFERS: " rf[k] " / " nf[k] : ""
    printf "%-44s %10.3f %s %10.3f %s %8.2f%s\n", k, ref[k], units[k], neu[k], units[k], ratio, differs }
}' "$out/runs"
