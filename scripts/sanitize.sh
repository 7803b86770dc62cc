#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them; any report fails the run.
#   scripts/sanitize.sh [cmake options]
#     AddressSanitizer and UndefinedBehaviorSanitizer, every test, into
#     build-sanitize/ (or $TALVO_BUILD_DIR).
#   scripts/sanitize.sh thread [cmake options]
#     ThreadSanitizer, the tests whose code starts threads, into build-tsan/
#     (or $TALVO_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=address
if [ "${1:-}" = thread ]; then
  mode=thread
  shift
fi
"$root/scripts/install-deps.sh"
jobs=${TALVO_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

if [ "$mode" = address ]; then
  build=${TALVO_BUILD_DIR:-$root/build-sanitize}
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$build"
  ctest --output-on-failure -j"$jobs" --timeout 900
  exit
fi

# The test programs that link code starting threads of its own: the plan
# picture's runs side by side (plan/picture, and every window and command
# that shows a picture), the profile writer's file thread (profile/output),
# and the record layer's tests of threads reading one drawing (cad).
tests=(cad_tests plan_picture_tests profile_output_tests app_panel_tests
       plan_picture_window_tests plan_annotation_window_tests app_gui_tests)
build=${TALVO_BUILD_DIR:-$root/build-tsan}
flags="-fsanitize=thread -fno-omit-frame-pointer -O1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" "$@" >/dev/null
targets=()
for t in "${tests[@]}"; do targets+=(--target "$t"); done
cmake --build "$build" -j"$jobs" "${targets[@]}"
# The suppressions cover only Qt's own threads (see the file).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
# Each program runs whole, one after another; a report ends it (halt_on_error).
failed=()
for t in "${tests[@]}"; do
  exe=$(find "$build" -name "$t" -type f -perm -u+x | head -n 1)
  echo "== $t"
  (cd "$(dirname "$exe")" && "$exe" --gtest_brief=1) || failed+=("$t")
done
if ((${#failed[@]})); then
  echo "ThreadSanitizer run failed: ${failed[*]}"
  exit 1
fi
echo "ThreadSanitizer run clean: ${tests[*]}"
