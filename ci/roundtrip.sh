#!/usr/bin/env bash
# CI for the PPD round trip (run by .ci/run): installs libcups, the OpenPrinting PPDs
# and cupstestppd, builds paktool, and runs its round trip for
# each of the three deliverables on the project's own PPDs (examples/), which
# must all come back, and on a fixed sample of the package's PPDs. Fails when
# a PPD that the format can hold comes back with a difference, or when
# examples/sample.pak is not what paktool compile makes of the example PPDs.
# cupstestppd's findings on the sample's listings are printed as well; they
# do not fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" = 0 ]; then
  apt-get install -y --no-install-recommends libcups2-dev nlohmann-json3-dev openprinting-ppds cups-client python3 xz-utils
fi

build=build/ci-roundtrip
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BUILD_TESTS=OFF
cmake --build "$build" --target kestrel plover bittern paktool

status=0
examples=(examples/fieldfare-lx4200.ppd examples/fieldfare-cx5600.ppd examples/fieldfare-lx2100.ppd)
echo "==> the project's own PPDs"
for profile in kestrel plover bittern; do
  out=$("$build/paktool" roundtrip --profile "$profile" --program "$build/$profile" "${examples[@]}") || true
  printf '%s\n' "$out" | grep -v -e '^compared apart' -e '^skipped for '
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "3 passed, 0 failed, 0 skipped" ] || status=1
done
cmake "-DPAKTOOL=$build/paktool" "-DOUT=$build/sample.pak" "-DSAMPLE=examples/sample.pak" \
  "-DPPDS=$(IFS=';'; echo "${examples[*]}")" -P ci/check_sample.cmake || status=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only about one PPD in seven compiles without --lossy (most have a custom
# option, whose Custom choice the format cannot hold); 1000 give well over
# the 100 compared PPDs that the check below asks for.
python3 ci/extract_ppds.py --sample 1000 "$work/ppds"
find "$work/ppds" -type f | LC_ALL=C sort > "$work/list.txt"

passed=0 failed=0 skipped=0
for profile in kestrel plover bittern; do
  echo "==> round trip of the sample through $profile"
  keep=()
  [ "$profile" = kestrel ] && keep=(--keep "$work/listings")
  "$build/paktool" roundtrip --profile "$profile" --program "$build/$profile" -j "$(nproc)" "${keep[@]}" \
    --from "$work/list.txt" > "$work/$profile.txt" || status=1
  # Differences and totals; the lines of the skipped PPDs stay in the report.
  grep -v '^skipped /' "$work/$profile.txt" | sed '$d'
  last=$(tail -n 1 "$work/$profile.txt")
  echo "$profile: $last"
  read -r p _ f _ s _ <<< "$last"
  # A sample that hardly compares anything proves nothing.
  if [ "$p" -lt 100 ]; then
    echo "$profile: only $p PPDs of the sample were compared"
    status=1
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
done

echo "==> cupstestppd on the listings of the sample (kestrel)"
bash ci/cupstestppd_summary.sh "$work/listings"

echo "roundtrip: $passed passed, $failed failed, $skipped skipped"
exit "$status"
