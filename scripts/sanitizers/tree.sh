# Sourced by sanitize.sh and fuzz.sh (with $root set): installs clang, builds the
# instrumented tree build-asan/ (RT519_ASAN_BUILD_DIR) and sets how the sanitizers report.
# -O1 keeps the instrumented build and its tests quick; line tables are enough for reports.
asan_build="${RT519_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/deps.sh" checks
RT519_BUILD_DIR="$asan_build" "$root/scripts/build.sh" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DRT519_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"

supp="$root/scripts/sanitizers"
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
