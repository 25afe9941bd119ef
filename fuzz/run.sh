#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and runs
# each for a fixed time from its seed corpus. Fails on the first crash,
# sanitizer report, failed check or leak; the input that did it is kept in
# build/fuzz/artifacts/<target>/ (replay it with the host build's
# build/host/fuzz/<target>_fuzz FILE).
#   fuzz/run.sh                  45 s per target
#   FUZZ_SECONDS=600 fuzz/run.sh longer runs
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-45}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

for target in decoder roundtrip pe; do
  # New inputs go to a scratch copy, never into the committed seeds.
  work=build/fuzz/corpus-work/$target
  artifacts=build/fuzz/artifacts/$target
  mkdir -p "$work" "$artifacts"
  log=build/fuzz/$target.log
  echo "--- fuzzing $target for ${seconds}s (log: $log)"
  status=0
  build/fuzz/fuzz/${target}_fuzz "$work" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  tail -n 12 "$log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target failed (exit $status); the input is in $artifacts/" >&2
    exit 1
  fi
done
echo "fuzz: no failures"
