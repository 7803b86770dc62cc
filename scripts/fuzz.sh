#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers into build-fuzz/ (or
# $TALVO_FUZZ_BUILD_DIR) and runs each for the given seconds (60 when
# unset; 0 builds only). New finds go to build-fuzz/corpus/<target>/, crashes
# to build-fuzz/crashes/; the committed corpora are only read.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${TALVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=$(command -v clang++ || command -v clang++-14 || true)
cc=$(command -v clang || command -v clang-14 || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz.sh: clang is not installed (apt-get install clang)" >&2
  exit 2
fi
CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVO_FUZZ=ON -DTALVO_BUILD_GUI=OFF -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF >/dev/null

# Every target the fuzz folder defines, or those named.
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(sed -n 's/^ *talvo_fuzz_target(\([a-z_0-9]*\).*/\1/p' "$root"/fuzz/*/CMakeLists.txt)
fi
args=()
for t in "${targets[@]}"; do args+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${args[@]}"
((seconds > 0)) || exit 0

status=0
mkdir -p "$build/crashes"
for t in "${targets[@]}"; do
  exe=$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n1)
  folder=$(dirname "$(grep -l "talvo_fuzz_target($t " "$root"/fuzz/*/CMakeLists.txt)")
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  opts=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="$build/crashes/$t-" -print_final_stats=1)
  for d in "$folder"/*.dict; do [ -e "$d" ] && opts+=(-dict="$d"); done
  seeds=()
  [ -d "$folder/corpus" ] && seeds+=("$folder/corpus")
  echo "== $t for ${seconds}s"
  if ! "$exe" "${opts[@]}" "$corpus" "${seeds[@]}" 2>"$build/$t.log"; then
    echo "$t: found a fault; see $build/$t.log and $build/crashes/" >&2
    status=1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/$t.log" || true
done
exit $status
