#!/usr/bin/env bash
# Runs every test once more under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# included), in build-asan/; non-zero on any failure or finding.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/sanitizers/tree.sh"
cd "$asan_build"
# Instrumented binaries carry their source paths for the reports, so the packaging checks
# (no shipped binary names the build folder) belong to the ordinary tree alone.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" -E '^(test_(install|package)|check_(layers|format))$'
