#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TALVO_BUILD_DIR).
# TALVO_BUILD_TARGETS names the targets to build (all of them when unset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TALVO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TALVO_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
targets=()
for t in ${TALVO_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
