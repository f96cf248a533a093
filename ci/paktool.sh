#!/usr/bin/env bash
# CI for paktool (run by .ci/run after the build): layout detection on the
# CI sample of the OpenPrinting PPDs compiled for plover and for bittern.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTREL_CI_BUILD:-build/default}
if [ ! -x "$build/paktool" ]; then
  echo "ci/paktool.sh: $build/paktool is not built (libcups2-dev and nlohmann-json3-dev are needed)" >&2
  exit 1
fi
echo "==> layout detection on the CI sample"
bash tests/paktool/layout_rates.sh "$build" 400
