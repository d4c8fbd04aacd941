#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "${RT519_BUILD_DIR:-$root/build}"
# The emulator's exchanges run against real timers (a 2 s reply limit) and can miss one
# on a starved machine; a test that fails is run again, up to three times in all.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --repeat until-pass:3
