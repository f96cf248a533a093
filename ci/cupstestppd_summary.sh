#!/usr/bin/env bash
# Runs cupstestppd on the listings that `paktool roundtrip --keep DIR` kept and on
# the PPD that each came from, and counts every finding of a listing by its
# kind (numbers, names and quoted texts folded): a finding that the listing's
# own original shows as well comes from the data; one that only the listing
# shows comes from the listing's texts.
#
#   cupstestppd_summary.sh DIR
set -uo pipefail
dir=${1:?usage: cupstestppd_summary.sh DIR}
command -v cupstestppd >/dev/null || { echo "cupstestppd is not installed"; exit 0; }

findings() {
  cupstestppd -W all "$1" 2>&1 | grep -v -e ': PASS$' -e ': FAIL$' -e '^$' |
    sed -E 's/[0-9]+/N/g; s/"[^"]*"/"S"/g; s/\*[A-Za-z0-9_.-]+/*K/g; s/^[[:space:]]+//' | sort -u
}
data=$(mktemp) own=$(mktemp) orig=$(mktemp)
trap 'rm -f "$data" "$own" "$orig"' EXIT
pass=0 fail=0 relaxed=0
while read -r name source; do
  [ -f "$dir/$name" ] || continue  # skipped PPDs have no listing
  if cupstestppd -q "$dir/$name" >/dev/null 2>&1; then pass=$((pass + 1)); else
    fail=$((fail + 1))
    cupstestppd -q -r "$dir/$name" >/dev/null 2>&1 && relaxed=$((relaxed + 1))
  fi
  findings "$source" > "$orig"
  findings "$dir/$name" | while IFS= read -r f; do
    if grep -qxF -- "$f" "$orig"; then echo "$f" >> "$data"; else echo "$f" >> "$own"; fi
  done
done < "$dir/index.txt"

echo "cupstestppd on $((pass + fail)) listings: $pass pass, $fail fail ($relaxed of these pass in relaxed conformance)"
echo "findings that the original PPD shows too (from the data), by the number of listings:"
sort "$data" | uniq -c | sort -rn | sed 's/^/  /'
echo "findings of the listing alone (from the listing's texts), by the number of listings:"
sort "$own" | uniq -c | sort -rn | sed 's/^/  /'
exit 0
