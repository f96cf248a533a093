#!/usr/bin/env bash
# Layout detection on the CI sample of the OpenPrinting PPDs: compiles the
# sample for plover and for bittern and counts, block by block, what paktool
# tells each as. Fails unless every block is told right. ctest runs it as
# layout_rates (label corpus); where the OpenPrinting PPDs are not installed it
# says so and exits 77, which ctest counts as skipped.
#   tests/paktool/layout_rates.sh BUILD_DIR [SAMPLE_SIZE]
set -euo pipefail
cd "$(dirname "$0")/../.."
driver=/usr/lib/cups/driver/openprinting-ppds
if [ ! -e "$driver" ] || [ ! -d /usr/share/ppd ] || ! command -v python3 >/dev/null; then
  echo "layout_rates.sh: skipped: the PPD corpus is not installed ($driver, /usr/share/ppd; Debian: openprinting-ppds, python3)"
  exit 77
fi
build=${1:?build directory}
sample=${2:-400}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 ci/extract_ppds.py --sample "$sample" "$work/ppds" >/dev/null 2>&1
find "$work/ppds" -type f | LC_ALL=C sort > "$work/list.txt"
status=0
for layout in plover bittern; do
  # One run for all the PPDs, so that they land in one file.
  mapfile -t ppds < "$work/list.txt"
  "$build/paktool" compile --profile "$layout" --lossy -q -o "$work/$layout.pak" "${ppds[@]}" >/dev/null 2>&1 || true
  "$build/paktool" check -v "$work/$layout.pak" > "$work/$layout.txt" || true
  total=$(grep -c '^[^:]*: "' "$work/$layout.txt" | head -1 || true)
  right=$(grep -c "^[^:]*: \".*\": $layout: " "$work/$layout.txt" || true)
  undecided=$(grep -c '^[^:]*: ".*": cannot tell: ' "$work/$layout.txt" || true)
  wrong=$((total - right - undecided))
  echo "$layout: $right of $total blocks told right, $wrong wrong, $undecided cannot tell"
  [ "$right" = "$total" ] || status=1
done
exit $status
