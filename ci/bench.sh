#!/usr/bin/env bash
# CI: the benchmarks build under their preset and each runs briefly. Timings
# on a shared CI machine mean nothing, so nothing is compared here; bench/compare
# is the measurement.
set -euo pipefail
cd "$(dirname "$0")/.."

bash ci/install_packages.sh  # libbenchmark-dev among them

cmake --preset bench
cmake --build --preset bench
./build/bench/bench/kestrel_bench --benchmark_min_time=0.01
