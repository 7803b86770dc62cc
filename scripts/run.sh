#!/usr/bin/env bash
# Installs what is missing, builds, and opens the program on the sample drawing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${TALVO_BUILD_DIR:-$root/build}/app/talvo-acad2018" "$root/samples/town-network.dxf"
