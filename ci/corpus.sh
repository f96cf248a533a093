#!/usr/bin/env bash
# The round trip over every PPD of Debian's openprinting-ppds, for the three
# deliverables, in parallel. Needs libcups2-dev, openprinting-ppds and, for
# the cupstestppd pass, cups-client.
#
#   ci/corpus.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR (default build/corpus) is configured and built here. OUT_DIR
# (default corpus-report, under the build folder) receives one full report
# per profile (every difference, every skipped PPD with its reasons), one of
# the kestrel round trip with --lossy (what each loss names taken from the
# PPD first, so that everything else must come back) and the cupstestppd
# summary of the kestrel listings. The totals are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/corpus}
out=${2:-$build/corpus-report}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrel plover bittern paktool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
python3 ci/extract_ppds.py "$work/ppds"
find "$work/ppds" -type f | LC_ALL=C sort > "$work/list.txt"
echo "$(wc -l < "$work/list.txt") PPDs"

for profile in kestrel plover bittern; do
  keep=()
  [ "$profile" = kestrel ] && keep=(--keep "$work/listings")
  "$build/paktool" roundtrip --profile "$profile" --program "$build/$profile" -j "$(nproc)" -v "${keep[@]}" \
    --from "$work/list.txt" | sed "s|$work/ppds/||g" > "$out/roundtrip-$profile.txt" || true
  echo "== $profile"
  grep -e '^compared apart' -e '^skipped for ' "$out/roundtrip-$profile.txt"
  tail -n 1 "$out/roundtrip-$profile.txt"
done

"$build/paktool" roundtrip --lossy --program "$build/kestrel" -j "$(nproc)" -v --from "$work/list.txt" |
  sed "s|$work/ppds/||g" > "$out/roundtrip-kestrel-lossy.txt" || true
echo "== kestrel --lossy"
tail -n 1 "$out/roundtrip-kestrel-lossy.txt"

if command -v cupstestppd >/dev/null; then
  bash ci/cupstestppd_summary.sh "$work/listings" | sed "s|$work/ppds/||g" | tee "$out/cupstestppd.txt"
fi
echo "reports in $out"
