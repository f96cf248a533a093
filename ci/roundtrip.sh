#!/usr/bin/env bash
# CI for the PPD round trip (run by .ci/run after the README's test command):
# installs libcups, the OpenPrinting PPDs and cupstestppd, and runs paktool's
# round trip of a fixed sample of the package's PPDs through each of the
# three deliverables, with the build that ctest has tested (build/default, or
# KESTREL_CI_BUILD). Fails when a PPD that the format can hold comes back with
# a difference, and when a printer of the sample compiled into a PAK file and
# taken out again (roundtrip --pak) does not come back whole. cupstestppd's
# findings on the sample's listings are printed as well; they do not fail the
# run. (The round trip of the project's own PPDs
# and the check of examples/sample.pak are ctest's: roundtrip_examples_*,
# sample_pak_is_current.)
set -euo pipefail
cd "$(dirname "$0")/.."

bash ci/install_packages.sh  # libcups, the PPDs, cupstestppd among them

build=${KESTREL_CI_BUILD:-build/default}
for program in kestrel plover bittern paktool paktool-ppd; do
  if [ ! -x "$build/$program" ]; then
    echo "ci/roundtrip.sh: $build/$program is not built (paktool needs libcups2-dev and nlohmann-json3-dev)" >&2
    exit 1
  fi
done

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only about one PPD in seven compiles without --lossy (most have a custom
# option, whose Custom choice the format cannot hold); 1000 give well over
# the 100 compared PPDs that the check below asks for.
python3 ci/extract_ppds.py --sample 1000 "$work/ppds"
find "$work/ppds" -type f | LC_ALL=C sort > "$work/list.txt"

passed=0 failed=0 skipped=0
# A report's closing line ("N passed, N failed, N skipped") said and added to
# the totals. A sample that hardly compares anything proves nothing.
tally() {
  local label=$1 what=$2 report=$3 last p f s
  last=$(tail -n 1 "$report")
  echo "$label: $last"
  read -r p _ f _ s _ <<< "$last"
  if [ "$p" -lt 100 ]; then
    echo "$label: only $p $what were compared"
    status=1
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
}
for profile in kestrel plover bittern; do
  echo "==> round trip of the sample through $profile"
  keep=()
  [ "$profile" = kestrel ] && keep=(--keep "$work/listings")
  "$build/paktool" roundtrip --profile "$profile" --program "$build/$profile" -j "$(nproc)" "${keep[@]}" \
    --from "$work/list.txt" > "$work/$profile.txt" || status=1
  # Differences and totals; the lines of the skipped PPDs stay in the report.
  grep -v '^skipped /' "$work/$profile.txt" | sed '$d'
  tally "$profile" "PPDs of the sample" "$work/$profile.txt"
done

# The other direction: the sample compiled into one PAK file per layout
# (with --lossy; a repeated printer name is left out), each printer taken out
# as extract does it, compiled back and compared as diff compares blocks.
# Every printer must come back whole.
for profile in kestrel plover bittern; do
  echo "==> PAK -> PPD -> PAK of the sample through $profile"
  mapfile -t ppds < "$work/list.txt"
  "$build/paktool" compile --lossy -q --layout "$profile" -o "$work/sample-$profile.pak" "${ppds[@]}" \
    2> /dev/null || status=1
  "$build/paktool" roundtrip --pak --layout "$profile" "$work/sample-$profile.pak" > "$work/pak-$profile.txt" || status=1
  grep -v ': passed$' "$work/pak-$profile.txt" | sed '$d' || true
  tally "$profile PAK -> PPD -> PAK" "printers of the sample's PAK file" "$work/pak-$profile.txt"
done

echo "==> cupstestppd on the listings of the sample (kestrel)"
bash ci/cupstestppd_summary.sh "$work/listings"

echo "roundtrip: $passed passed, $failed failed, $skipped skipped"
exit "$status"
