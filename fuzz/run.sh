#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and runs
# each for a fixed time from its seed corpus. Fails on the first crash,
# sanitizer report, failed check, leak or slow input (one that takes longer
# than timeout_s below); the input that did it is kept in
# build/fuzz/artifacts/<target>/ (replay it with the host build's
# build/host/fuzz/<target>_fuzz FILE). Prints, per target, the runs and runs
# per second beside the seed count and the machine's load, which a shared
# machine's figures need.
#   fuzz/run.sh                  every target, 45 s each
#   fuzz/run.sh roundtrip        one of them
#   FUZZ_SECONDS=600 fuzz/run.sh longer runs
# New inputs collect in build/fuzz/corpus-work/<target>; fold them into the
# seeds, minimised, with
#   build/fuzz/fuzz/<target>_fuzz -merge=1 -max_len=N fuzz/corpus/<target> build/fuzz/corpus-work/<target>
# with the target's N from max_len below.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-45}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decoder roundtrip pe)

# Longest input per target. A container of 8 KiB reaches every token, the
# flush points (a 3-byte match makes 4096 bytes) and every failure. The round
# trip of the input as it is costs its length times the match lengths the
# optimal parse weighs (up to 255 per byte): measured at 0.56 ms of CPU a run
# at 1100 bytes, 0.94 at 1536, 1.4 at 2048, 2 to 4 at 8 KiB. 1100 bytes
# still hold a 1024-byte match after a byte (the 1024 escape, the parse's cut
# at a match of 1024) and every other token kind; longer seeds are fuzzed by
# their first 1100 bytes. Matches from farther back than that come from the
# target itself, which also packs each input grown across the whole window
# (tests/support/window_input.h: about 17 to 19 KB, at one level of 1 to 7).
# The PE target takes 1088 KiB: a resource directory walked in time that is
# not linear in its size shows only on a large one, such as the 1 MB fan-out
# seed (4.3e9 steps as a tree), which must be fuzzed whole. Most of its inputs
# stay small all the same: libFuzzer grows lengths step by step.
declare -A max_len=([decoder]=8192 [roundtrip]=1100 [pe]=1114112)
# Each target is linear in its input, and no run of these sizes takes more
# than a fraction of a second even under the sanitizers: an input that takes
# longer than this fails the run as a slow input, with the input kept.
timeout_s=10

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

for target in "${targets[@]}"; do
  [ -n "${max_len[$target]:-}" ] || { echo "fuzz: no target $target" >&2; exit 2; }
  # New inputs go to a scratch copy, never into the committed seeds.
  work=build/fuzz/corpus-work/$target
  artifacts=build/fuzz/artifacts/$target
  mkdir -p "$work" "$artifacts"
  log=build/fuzz/$target.log
  seeds=$(find "fuzz/corpus/$target" -type f | wc -l)
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "--- fuzzing $target for ${seconds}s (log: $log; load $load)"
  status=0
  # No run needs more than some MiB; an allocation past 64 MiB is a size taken
  # from a header unchecked.
  build/fuzz/fuzz/${target}_fuzz "$work" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout="$timeout_s" -rss_limit_mb=4096 \
    -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  tail -n 8 "$log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target failed (exit $status); the input is in $artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  echo "fuzz: $target: $runs runs, $rate runs/s, from $seeds seeds, $added new inputs" \
    "(load $load before, $(cut -d' ' -f1-3 /proc/loadavg) after)"
done
echo "fuzz: no failures"
