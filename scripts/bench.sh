#!/usr/bin/env bash
# Builds the host preset and runs the benchmark: paypack against lz4hc -12,
# zlib -9 and zstd -19 on ~32 MB of Wine's DLLs stripped with MinGW strip
# (cached in build/host/bench-corpus on the first run).
#   scripts/bench.sh                      the default corpus
#   scripts/bench.sh --corpus=DIR         every file in DIR instead
#   PAYPACK_BENCH_CORPUS=DIR scripts/bench.sh
# Other arguments go to Google Benchmark (e.g. --benchmark_filter=Unpack).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j 2 --target paypack_bench
exec build/host/bench/paypack_bench "$@"
