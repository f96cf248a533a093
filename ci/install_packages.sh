#!/usr/bin/env bash
# The Debian packages that the build, the tests and every CI part use are
# listed once, in ci/apt-packages.txt (one a line; '#' starts a comment).
# .ci/run and each ci/*.sh run this first: as root it installs those of the
# list that the machine lacks, so that every part passes on a fresh minimal
# Debian; otherwise it names them and leaves the part to fail or skip.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' ci/apt-packages.txt | grep -v '^$')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "ci: not installed, and not root to install them: ${missing[*]}" >&2
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
