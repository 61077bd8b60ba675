#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, ASan + UBSan) and runs each
# for a few seconds from its seed corpus under fuzz/corpus/.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs go to build/fuzz/corpus/NAME (never into the committed seeds); a finding
# is written to build/fuzz/findings/ and the script fails.
# FUZZ_ALLOCATION_FAILURES=1 makes lisp_functions run calls out of memory as well
# (the plug-in's allocations and the host's); its inputs then go to
# build/fuzz/corpus/lisp_functions_oom, and those of the normal run serve as seeds.
# Extra libFuzzer options go in FUZZ_OPTIONS (for instance "-fork=1 -ignore_ooms=1
# -ignore_timeouts=1" to go on after findings of those kinds).
#
# A campaign (every target for 20 minutes or more, findings collected rather than
# ending the run): fork mode with every kind of finding ignored, two targets at a
# time on a shared machine, and lisp_functions once more out of memory after its
# normal run (whose inputs are then its seeds):
#   cmake --preset fuzz && cmake --build --preset fuzz -j3
#   export FUZZ_OPTIONS="-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1"
#   bash scripts/fuzz.sh 1200 lisp_functions dxf reg lisp_reader vendra_import &
#   bash scripts/fuzz.sh 1200 corvel editor_files editor_cmdline text_tools; wait
#   FUZZ_ALLOCATION_FAILURES=1 bash scripts/fuzz.sh 1200 lisp_functions
# (the build is done before, so that the two lists do not build at once). In fork
# mode libFuzzer prints no final statistics and each job writes its own log: the
# script shows the last status line, "#EXECUTIONS: cov ... oom/timeout/crash: O/T/C",
# and, where /usr/bin/time exists, the peak memory of the run's largest process.
# A job that found something makes libFuzzer end with 77 once the time is up; each
# finding is build/fuzz/findings/NAME-crash-*, -leak-*, -oom-* or -timeout-*,
# replayed with build/fuzz/bin/fuzz_NAME FILE. Out of memory in fork mode, the calls
# that ran short are counted in build/fuzz/lisp_functions_oom.shortages.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
seconds=${1:-5}
shift || true
jobs=${SURVEY_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
mkdir -p build/fuzz/findings
status=0
for name in "${targets[@]}"; do
  run=$name
  seeds=(fuzz/corpus/"$name")
  if [ -n "${FUZZ_ALLOCATION_FAILURES:-}" ]; then
    run=${name}_oom
    if [ -d build/fuzz/corpus/"$name" ]; then seeds+=(build/fuzz/corpus/"$name"); fi
  fi
  work=build/fuzz/corpus/$run
  mkdir -p "$work"
  timed=()
  if [ -x /usr/bin/time ]; then timed=(/usr/bin/time -f "peak RSS of the largest process: %M KB" -o build/fuzz/"$run".time); fi
  rm -f build/fuzz/"$run".time
  if [ -n "${FUZZ_ALLOCATION_FAILURES:-}" ]; then
    export FUZZ_SHORTAGE_LOG=$top/build/fuzz/$run.shortages
    rm -f "$FUZZ_SHORTAGE_LOG"
  fi
  echo "== fuzz_$name: $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "${timed[@]}" build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 ${FUZZ_OPTIONS:-} \
         -artifact_prefix=build/fuzz/findings/"$run"- "$work" "${seeds[@]}" 2>build/fuzz/"$run".log; then
    tail -n 60 build/fuzz/"$run".log
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build/fuzz/"$run".log || true
  grep -E "^#[0-9]+: cov" build/fuzz/"$run".log | tail -n 1 || true # fork mode
  if [ -f build/fuzz/"$run".time ]; then tail -n 1 build/fuzz/"$run".time; fi
  if [ -s "${FUZZ_SHORTAGE_LOG:-/nonexistent}" ]; then
    awk '{ p += $1; h += $2 } END { print "calls out of memory: " p " in the plug-in, " h " in the host" }' "$FUZZ_SHORTAGE_LOG"
  fi
done
exit $status
