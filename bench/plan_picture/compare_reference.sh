#!/usr/bin/env bash
# The plan picture of this tree against that of a reference commit: builds
# the reference's picture code into a build folder of its own (from
# `git archive`, so the work tree is not touched) with this tree's dump
# program, then compares, byte for byte, everything both build of
#  - the base map with every entity kind the tests draw (written by ezdxf),
#  - two varied drawings (varied_map.py: texts in every alignment, nested,
#    turned, mirrored and stretched blocks, arrays, hatches, paper space),
#  - the sample town network and the DXF reader's fuzz corpus,
#  - the benchmark's base maps of 30,000 and 300,000 entities;
# and the benchmark's rendered pictures of its base maps, pixel for pixel.
#
# usage: bench/plan_picture/compare_reference.sh [reference commit]
#   The reference defaults to the picture this work started from. This
#   tree's build is $TALVO_BUILD_DIR (default build/), built first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
ref=${1:-ef35c26}
build=${TALVO_BUILD_DIR:-$root/build}
python=${TALVO_PYTHON:-/usr/bin/python3}
sha=$(git -C "$root" rev-parse --short "$ref^{commit}")
refsrc=${TMPDIR:-/tmp}/talvo-picture-ref-$sha
refbuild=$refsrc/build

if [ ! -f "$refsrc/CMakeLists.txt" ]; then
  mkdir -p "$refsrc"
  git -C "$root" archive "$sha" | tar -x -C "$refsrc"
fi
# The dump program and the base map are this tree's; they use only the picture's interface.
cp "$root/bench/plan_picture/plan_picture_dump.cpp" "$root/bench/plan_picture/base_map.h" \
  "$root/bench/plan_picture/CMakeLists.txt" "$refsrc/bench/plan_picture/"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$refsrc" -B "$refbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_TESTS=OFF \
  "${launcher[@]}" > /dev/null
cmake --build "$refbuild" --target plan_picture_dump plan_picture_bench > /dev/null
cmake --build "$build" --target plan_picture_dump plan_picture_bench > /dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$python" "$root/app/tests/plan_base_map.py" "$out/base.dxf"
"$python" "$root/bench/plan_picture/varied_map.py" "$out/varied-7.dxf" 7 3000
"$python" "$root/bench/plan_picture/varied_map.py" "$out/varied-11.dxf" 11 1500
inputs=("$out/base.dxf" "$out/varied-7.dxf" "$out/varied-11.dxf" "$root/samples/town-network.dxf"
  "$root"/fuzz/dxf_reader/corpus/*.dxf base-map:30000 base-map:300000)
same=yes
"$refbuild/bench/plan_picture/plan_picture_dump" "${inputs[@]}" > "$out/ref.txt"
"$build/bench/plan_picture/plan_picture_dump" "${inputs[@]}" > "$out/new.txt"
if cmp -s "$out/ref.txt" "$out/new.txt"; then
  echo "picture dump: identical ($(grep -c '^== ' "$out/new.txt") drawings, $(wc -c < "$out/new.txt") bytes)"
else
  echo "picture dump: DIFFERENT"
  cmp "$out/ref.txt" "$out/new.txt" | head -1 || true
  same=no
fi
TALVO_PLAN_PICTURE_PNG="$out/ref-" "$refbuild/bench/plan_picture/plan_picture_bench" > /dev/null 2>&1
TALVO_PLAN_PICTURE_PNG="$out/new-" "$build/bench/plan_picture/plan_picture_bench" > /dev/null 2>&1
for n in 30000 300000; do
  if cmp -s "$out/ref-$n.png" "$out/new-$n.png"; then
    echo "rendered base map of $n entities: identical"
  else
    echo "rendered base map of $n entities: DIFFERENT"
    same=no
  fi
done
[ "$same" = yes ]
