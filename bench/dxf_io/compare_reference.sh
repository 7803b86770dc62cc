#!/usr/bin/env bash
# The drawing host of this tree against a reference build, in one run:
#  - dxf_roundtrip built against both loads, draws into and saves the
#    bench's generated drawing, the sample drawing and the reader's fuzz
#    corpus; the saved files are compared byte for byte;
#  - dxf_io_bench of this tree, built against both, taking turns, for load
#    and save times and peak memory against dxflib's bare parse.
#
# usage: bench/dxf_io/compare_reference.sh [reference source] [reference build] [entities]
#   Defaults: /work/ref, /work/ref/build, 300000. This tree's build is
#   $TALVO_BUILD_DIR (default build/), built first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
refsrc=${1:-/work/ref}
refbuild=${2:-/work/ref/build}
count=${3:-300000}
build=${TALVO_BUILD_DIR:-$root/build}
cmake --build "$build" --target dxf_roundtrip dxf_io_bench > /dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The round trip is this tree's program; it uses only the host's interface.
reflibs=("$refbuild/cad/libtalvo_cad.a" "$refbuild/common/libtalvo_common.a" -pthread)
${CXX:-g++} -std=c++20 -O2 -I"$refsrc" "$root/bench/dxf_io/dxf_roundtrip.cpp" "${reflibs[@]}" -o "$out/ref_roundtrip"
dxflib=()
if pkg-config --exists dxflib; then
  dxflib=(-DTALVO_HAVE_DXFLIB=1 $(pkg-config --cflags --libs dxflib))
fi
${CXX:-g++} -std=c++20 -O2 -g -DNDEBUG -I"$refsrc" -DTALVO_PYTHON='"python3"' "$root/bench/dxf_io/dxf_io_bench.cpp" \
  "${reflibs[@]}" "${dxflib[@]}" -o "$out/ref_dxf_io_bench"

drawing=$out/generated.dxf
"$build/bench/dxf_io/dxf_io_bench" --child-generate "$drawing" "$count"
same=yes
for f in "$drawing" "$root"/samples/*.dxf "$root"/fuzz/dxf_reader/corpus/*.dxf; do
  for mode in "" --draw; do
    "$out/ref_roundtrip" "$f" "$out/ref.dxf" $mode
    "$build/bench/dxf_io/dxf_roundtrip" "$f" "$out/new.dxf" $mode
    if cmp -s "$out/ref.dxf" "$out/new.dxf"; then
      echo "identical: $(basename "$f") ${mode:-(load and save)} ($(wc -c < "$out/new.dxf") bytes)"
    else
      echo "DIFFERENT: $(basename "$f") ${mode:-(load and save)}"
      same=no
    fi
  done
done

for round in 1 2; do
  for who in ref new; do
    bin=$out/ref_dxf_io_bench
    [ "$who" = new ] && bin=$build/bench/dxf_io/dxf_io_bench
    echo "== $who, round $round"
    "$bin" --entities "$count" --no-ezdxf --file "$out/bench-$who.dxf"
  done
done
echo "saved drawings identical: $same"
