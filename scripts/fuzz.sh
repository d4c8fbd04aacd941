#!/usr/bin/env bash
# Builds every fuzz target (each fuzz/<name>/ folder, see fuzz/README.md) in build-asan/ and
# runs each on its corpus and dictionary, two at a time; non-zero when a target is missing
# or finds a crash, a hang, a leak or undefined behaviour.
#   scripts/fuzz.sh                    every target 60 s from a fixed seed (what CI runs)
#   scripts/fuzz.sh --long [seconds]   every target an hour (or the given time)
#   scripts/fuzz.sh --time 300 records engine    named targets only
# What a target finds is kept in build-asan/fuzz-findings/; the inputs it learns from stay in
# build-asan/fuzz-corpus/<name>/ for the next run (the seeds in fuzz/<name>/corpus/ are only read).
# The minute-long run starts from a fixed random seed, which makes reruns on one machine
# alike; it does not make them alike across machines (the mutations follow the speed and the
# order coverage is found in), so a finding in CI may not show here. --long and --time
# explore from fresh seeds (seed 0 lets libFuzzer draw one).
# A target whose folder holds a file `contained` drives a library the program runs only in a
# helper process (fuzz/mdb/contained): it runs in libFuzzer's fork mode, going on past what
# it finds; a finding inside that library is listed and kept, one anywhere else fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=60
seed=1
jobs=2
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds=3600; seed=0; [[ "${2:-}" =~ ^[0-9]+$ ]] && { seconds=$2; shift; } ;;
    --time) seconds=$2; seed=0; shift ;;
    --jobs) jobs=$2; shift ;;
    -*) echo "usage: $0 [--long [seconds] | --time seconds] [--jobs n] [target...]" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
if [ ${#names[@]} -eq 0 ]; then
  for made in "$root"/fuzz/*/CMakeLists.txt; do names+=("$(basename "$(dirname "$made")")"); done
fi

source "$root/scripts/sanitizers/tree.sh"
findings="$asan_build/fuzz-findings"
logs="$asan_build/fuzz-logs"
mkdir -p "$findings" "$logs"

run_target() {
  local name=$1 folder="$root/fuzz/$1"
  local binary="$asan_build/fuzz/$name/fuzz_$name"
  local options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
                 -seed="$seed" -artifact_prefix="$findings/$name-")
  local dict
  for dict in "$folder"/*.dict; do [ -e "$dict" ] && options+=(-dict="$dict"); done
  [ -f "$folder/contained" ] && options+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  mkdir -p "$asan_build/fuzz-corpus/$name"
  local seeds=()
  [ -d "$folder/corpus" ] && seeds=("$folder/corpus")
  "$binary" "${options[@]}" "$asan_build/fuzz-corpus/$name" "${seeds[@]}" > "$logs/$name.log" 2>&1
}

# For a contained target: what it found this run, sorted into findings inside its library
# (listed, kept) and crashes elsewhere (the status becomes "failed").
sort_contained_findings() {
  local name=$1 binary="$asan_build/fuzz/$1/fuzz_$1" input inside=0
  local library
  library=$(sed -n 's/^library=//p' "$root/fuzz/$name/contained")
  while IFS= read -r input; do
    case "$(basename "$input")" in
      "$name"-crash-*)
        if "$binary" "$input" 2>&1 | grep -E '^ +#[0-3] ' | grep -q "$library"; then
          inside=$((inside + 1))
        else
          echo "fuzz/$name: a crash outside $library: $input"
          echo failed > "$logs/$name.status"
        fi ;;
      *) inside=$((inside + 1)) ;;   # a leak, hang or blow-up ends or stops only the helper
    esac
  done < <(find "$findings" -name "$name-*" -newer "$logs/$name.started")
  [ "$inside" -eq 0 ] || echo "fuzz/$name: $inside findings inside $library, contained by the helper process; kept in $findings"
}

failed=()
running=0
for name in "${names[@]}"; do
  if [ ! -x "$asan_build/fuzz/$name/fuzz_$name" ]; then
    echo "fuzz/$name: no target fuzz_$name was built (see fuzz/README.md)"
    failed+=("$name")
    continue
  fi
  echo "fuzzing $name for ${seconds} s"
  rm -f "$logs/$name.status"
  touch "$logs/$name.started"
  run_target "$name" && echo ok > "$logs/$name.status" || echo failed > "$logs/$name.status" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
for name in "${names[@]}"; do
  if [ -f "$root/fuzz/$name/contained" ] && [ "$(cat "$logs/$name.status" 2>/dev/null)" = ok ]; then
    sort_contained_findings "$name"
  fi
done

printf '%-18s %-7s %12s %8s %8s %10s\n' target result runs cov ft corpus
for name in "${names[@]}"; do
  log="$logs/$name.log"
  [ -f "$logs/$name.status" ] || continue
  status=$(cat "$logs/$name.status")
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+:' "$log" | tail -1 | tr -d '#:')   # fork mode
  read -r cov ft corpus < <(grep -E '^#[0-9]+' "$log" | tail -1 |
    sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 \2 \3/;t;s/.*/- - -/')
  printf '%-18s %-7s %12s %8s %8s %10s\n' "$name" "$status" "${runs:--}" "$cov" "$ft" "$corpus"
  if [ "$status" != ok ]; then
    failed+=("$name")
    echo "--- $name: the end of $log"
    tail -60 "$log"
  fi
  rm -f "$logs/$name.status"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs that fail are in $findings)"
  exit 1
fi
