#!/usr/bin/env bash
# Every C++ file of the project in the style of .clang-format; names the files that are not.
#   scripts/checks/format.sh          check (exit 1 when a file would change)
#   scripts/checks/format.sh --fix    rewrite them in place
set -uo pipefail
cd "$(dirname "$0")/../.."
format=$(command -v clang-format-14 || command -v clang-format) || { echo "clang-format is not installed (scripts/deps.sh)"; exit 1; }
mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
                     'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "no files to check"; exit 1; }
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "$format" --dry-run --Werror "$f" > /dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf '%s\n' "${bad[@]}" | sed 's/^/not formatted: /'
  echo "format: ${#bad[@]} of ${#files[@]} files differ from .clang-format (scripts/checks/format.sh --fix)"
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
