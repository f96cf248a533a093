#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), writes their seed corpus and runs each target
# for a given time or number of executions, then prints per target the
# executions done and every finding.
#
#   fuzz/run.sh [--time SECONDS | --runs N] [--jobs J] [--parallel]
#               [--save-corpus] [--no-build] [TARGET...]
#
#   --time SECONDS  run each target this long (default 60)
#   --runs N        run each target for about N executions in all instead
#   --jobs J        split each target over J processes (default 1)
#   --parallel      run the targets at the same time, not one after another
#   --save-corpus   merge what the run found into fuzz/corpus/<target>,
#                   minimised (only inputs that reach new edges are kept)
#   --no-build      use the targets as they are built
#   TARGET          fuzz_pak_kestrel fuzz_pak_plover fuzz_pak_bittern fuzz_decode
#                   fuzz_paktool (default: all that the build has; fuzz_paktool
#                   only where paktool is built)
#
# Environment: BUILD_DIR (default build/fuzz), WORK_DIR (default a fresh
# temporary directory; corpus, findings and logs stay there, and a later run
# with the same WORK_DIR goes on from its corpus), FUZZ_TIMEOUT (the seconds
# one input may take before it is a finding, default 5).
# Exit status: 0 when no target found anything, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

seconds=60
runs=""
jobs=1
parallel=0
save=0
build_first=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds="$2"; runs=""; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --parallel) parallel=1; shift ;;
    --save-corpus) save=1; shift ;;
    --no-build) build_first=0; shift ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
build=${BUILD_DIR:-$repo/build/fuzz}
work=${WORK_DIR:-$(mktemp -d /tmp/kestrel-fuzz-XXXXXX)}
mkdir -p "$work"

if [ "$build_first" = 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ "$build" = "$repo/build/fuzz" ]; then
      cmake --preset fuzz >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
    else
      cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DKESTREL_SANITIZE=ON -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_FUZZ=ON \
        >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
    fi
  fi
  # The seed writer first: it brings the configuration up to date, and with
  # it the list of the targets this build has.
  cmake --build "$build" --target make_seeds >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
fi
if [ ${#targets[@]} -eq 0 ]; then
  if [ -f "$build/fuzz/targets" ]; then
    mapfile -t targets <"$build/fuzz/targets"
  else
    targets=(fuzz_pak_kestrel fuzz_pak_plover fuzz_pak_bittern fuzz_decode)
  fi
fi
if [ "$build_first" = 1 ]; then
  cmake --build "$build" --target "${targets[@]}" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
fi
"$build/fuzz/make_seeds" "$work/seeds"

# A small quarantine: the sanitizer's default of 256 MiB of freed memory
# held back would by itself reach the memory limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one target; its logs, corpus and findings go to $work/<target>.
run_target() {
  local target=$1 dir="$work/$1"
  local corpus="$dir/corpus" artifacts="$dir/artifacts"
  mkdir -p "$corpus" "$artifacts"
  rm -f "$dir"/fuzz-*.log "$dir/fuzz.log"
  local inputs=("$corpus" "$work/seeds/$target")
  [ -d "$repo/fuzz/corpus/$target" ] && inputs+=("$repo/fuzz/corpus/$target")

  # Inputs as large as a file of a few hundred real printers, and limits
  # that make a run whose memory or time grows out of proportion to its
  # input a finding (an oom- or timeout- artifact): no reading of a 512 KiB
  # file needs 256 MiB or 5 seconds, even under the sanitizers.
  local flags=(-print_final_stats=1 -timeout="${FUZZ_TIMEOUT:-5}" -rss_limit_mb=256 -malloc_limit_mb=256 -max_len=524288
               -artifact_prefix="$artifacts/")
  if [ -n "$runs" ]; then
    flags+=(-runs=$(( (runs + jobs - 1) / jobs )))
  else
    flags+=(-max_total_time="$seconds")
  fi
  [ "$jobs" -gt 1 ] && flags+=(-jobs="$jobs" -workers="$jobs")
  (cd "$dir" && "$build/fuzz/$target" "${flags[@]}" "${inputs[@]}" >"$dir/fuzz.log" 2>&1) || true
}

# Prints the line of one target and its findings; returns 1 when it found any.
report_target() {
  local target=$1 dir="$work/$1"
  # Every process ends its log with its final statistics; with several jobs
  # each has its own log (fuzz-N.log), which the main log repeats.
  local logs=("$dir/fuzz.log")
  [ "$jobs" -gt 1 ] && logs=("$dir"/fuzz-*.log)
  local execs
  execs=$( (cat "${logs[@]}" 2>/dev/null || true) |
          sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  echo "$execs" >"$dir/executions"
  local found count
  found=$(find "$dir/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  count=$(printf '%s' "$found" | grep -c . || true)
  printf '%-18s %12d %9d  %s\n' "$target" "$execs" "$count" "$dir"
  [ "$count" -gt 0 ] || return 0
  while IFS= read -r f; do echo "  finding: $f"; done <<<"$found"
  (grep -h -E '^(SUMMARY|==[0-9]+==ERROR|.*runtime error|decode:|kestrel:|plover:|bittern:)' "${logs[@]}" 2>/dev/null || true) |
    sort -u | sed 's/^/    /' | head -10
  return 1
}

save_corpus() {
  local target=$1 dir="$work/$1"
  # A fresh minimised corpus: the kept inputs and everything this run added,
  # reduced to the smallest inputs that reach every edge (edges only, not
  # hit counts, so that the corpus stays small enough to keep in the tree).
  local fresh="$dir/minimised"
  rm -rf "$fresh" && mkdir -p "$fresh"
  local from=("$dir/corpus")
  [ -d "$repo/fuzz/corpus/$target" ] && from+=("$repo/fuzz/corpus/$target")
  "$build/fuzz/$target" -merge=1 -use_counters=0 -timeout=10 "$fresh" "${from[@]}" >"$dir/merge.log" 2>&1
  rm -rf "$repo/fuzz/corpus/$target" && mkdir -p "$repo/fuzz/corpus"
  cp -r "$fresh" "$repo/fuzz/corpus/$target"
  echo "  corpus: $(ls "$repo/fuzz/corpus/$target" | wc -l) inputs," \
       "$(du -sk --apparent-size "$repo/fuzz/corpus/$target" | cut -f1) KB in fuzz/corpus/$target"
}

if [ "$parallel" = 1 ]; then
  for target in "${targets[@]}"; do run_target "$target" & done
  wait
else
  for target in "${targets[@]}"; do run_target "$target"; done
fi

status=0
total=0
printf '%-18s %12s %9s  %s\n' target executions findings "work directory"
for target in "${targets[@]}"; do
  report_target "$target" || status=1
  total=$((total + $(cat "$work/$target/executions")))
  [ "$save" = 1 ] && save_corpus "$target"
done
printf '%-18s %12d\n' total "$total"
exit "$status"
