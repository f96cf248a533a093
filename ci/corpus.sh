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
# PPD first, so that everything else must come back), the PAK -> PPD -> PAK
# round trips (roundtrip --pak) of one PAK file per PPD and of one PAK file of
# the whole corpus per profile, and the cupstestppd summary of the kestrel
# listings. The totals are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/corpus}
out=${2:-$build/corpus-report}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrel plover bittern paktool paktool-ppd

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

# PAK -> PPD -> PAK: every printer taken out as extract does it, compiled
# back and compared as diff compares blocks, for one PAK file per PPD and for
# one PAK file of the whole corpus (a repeated printer name left out), in
# each layout. The goal is 0 failed.
for profile in kestrel plover bittern; do
  paks="$work/paks-$profile"
  mkdir -p "$paks"
  awk '{ printf "%s\t%06d\n", $0, NR }' "$work/list.txt" |
    xargs -d '\n' -P "$(nproc)" -n 1 bash -c \
      'IFS=$'"'"'\t'"'"' read -r ppd n <<< "$3"; "$0" compile --lossy -q --layout "$1" -o "$2/$n.pak" "$ppd" 2>/dev/null || true' \
      "$build/paktool" "$profile" "$paks"
  find "$paks" -name '*.pak' | LC_ALL=C sort > "$work/paks-$profile.txt"
  "$build/paktool" roundtrip --pak --layout "$profile" --from "$work/paks-$profile.txt" |
    sed "s|$paks/||g" > "$out/roundtrip-pak-$profile.txt" || true
  echo "== $profile PAK -> PPD -> PAK, one PAK file per PPD"
  tail -n 1 "$out/roundtrip-pak-$profile.txt"

  mapfile -t ppds < "$work/list.txt"
  "$build/paktool" compile --lossy -q --layout "$profile" -o "$work/all-$profile.pak" "${ppds[@]}" 2>/dev/null || true
  "$build/paktool" roundtrip --pak --layout "$profile" "$work/all-$profile.pak" |
    sed "s|$work/||g" > "$out/roundtrip-pak-all-$profile.txt" || true
  echo "== $profile PAK -> PPD -> PAK, one PAK file of the corpus"
  tail -n 1 "$out/roundtrip-pak-all-$profile.txt"
  rm -rf "$paks" "$work/all-$profile.pak"
done

if command -v cupstestppd >/dev/null; then
  bash ci/cupstestppd_summary.sh "$work/listings" | sed "s|$work/ppds/||g" | tee "$out/cupstestppd.txt"
fi
echo "reports in $out"
