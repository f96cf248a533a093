#!/usr/bin/env bash
# CI for the documentation: the three manual pages lint clean with groff and
# mandoc, the Debian package builds, and the README's excerpts are what the
# programs write. Runs after .ci/run has built build/default.
set -euo pipefail
cd "$(dirname "$0")/.."

# KESTREL_CI_BUILD names another, already built, build directory.
build=${KESTREL_CI_BUILD:-build/default}
programs=(kestrel plover bittern)
[ -x "${KESTREL_CI_BUILD:-build/default}/paktool" ] && programs+=(paktool)

# groff (groff-base holds groff and the man macros), mandoc and lintian.
bash ci/install_packages.sh

if [ -z "${KESTREL_CI_BUILD:-}" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default
fi

# The pages of the programs, and with paktool those of its JSON document and
# its page.
pages=()
for p in "${programs[@]}"; do pages+=("$build/doc/$p.1"); done
[ -x "$build/paktool" ] && pages+=("$build/doc/paktool-json.5" "$build/doc/paktool-html.5")

status=0
for page in "${pages[@]}"; do
  if [ ! -f "$page" ]; then
    echo "no manual page $page" >&2
    status=1
    continue
  fi
  warnings=$(groff -ww -z -man "$page" 2>&1) || true
  if [ -n "$warnings" ]; then
    echo "groff -ww -z -man $page:" >&2
    echo "$warnings" >&2
    status=1
  fi
  if ! lint=$(mandoc -T lint "$page" 2>&1) || [ -n "$lint" ]; then
    echo "mandoc -T lint $page:" >&2
    echo "$lint" >&2
    status=1
  fi
done
[ $status = 0 ] && echo "manual pages lint clean"

# The Debian package: built into a scratch directory, it must hold the
# programs and their pages, and lintian must find nothing in it.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
for p in "${programs[@]}"; do
  for f in "./usr/bin/$p" "./usr/share/man/man1/$p.1.gz"; do
    if ! grep -q " $f\$" <<<"$contents"; then
      echo "$(basename "$deb") lacks $f" >&2
      status=1
    fi
  done
  if ! grep -q " ./usr/share/bash-completion/completions/$p\$" <<<"$contents"; then
    echo "$(basename "$deb") lacks the bash completion of $p" >&2
    status=1
  fi
done
# The dependencies do not depend on what the building machine has.
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)"*) ;;
  *) echo "$(basename "$deb") declares Depends: $depends" >&2; status=1 ;;
esac
for f in ./usr/share/doc/kestrel/copyright ./usr/share/doc/kestrel/changelog.gz; do
  grep -q " $f\$" <<<"$contents" || { echo "$(basename "$deb") lacks $f" >&2; status=1; }
done
if [ -x "$build/paktool" ]; then
  for f in ./usr/share/man/man5/paktool-json.5.gz ./usr/share/man/man5/paktool-html.5.gz; do
    grep -q " $f\$" <<<"$contents" || { echo "$(basename "$deb") lacks $f" >&2; status=1; }
  done
fi
[ $status = 0 ] && echo "$(basename "$deb") built"
# Errors and warnings both count (its standard error holds only its word on
# running as root, not about the package).
if command -v lintian >/dev/null; then
  if ! findings=$(lintian --fail-on error,warning "$deb" 2>/dev/null) ||
     [ -n "$findings" ]; then
    echo "lintian $(basename "$deb"):" >&2
    echo "$findings" >&2
    status=1
  else
    echo "lintian finds nothing in $(basename "$deb")"
  fi
else
  echo "ci/doc.sh: lintian is not installed" >&2
  status=1
fi

bash doc/update-readme-excerpts.sh --check --bin-dir "$build" || status=1

exit $status
