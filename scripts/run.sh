#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no
# benchmarks), and opens it on the sample drawing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
TALVO_BUILD_TARGETS=talvo-acad2018 "$root/scripts/build.sh"
exec "${TALVO_BUILD_DIR:-$root/build}/app/talvo-acad2018" "$root/samples/town-network.dxf"
