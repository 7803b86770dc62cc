#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# The fuzz targets are built (not run) wherever clang is installed, so that
# they keep linking the libraries they test.
if command -v clang++ >/dev/null || command -v clang++-14 >/dev/null; then
  "$root/scripts/fuzz.sh" 0
fi
export QT_QPA_PLATFORM=offscreen
cd "${TALVO_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)" --timeout 600
