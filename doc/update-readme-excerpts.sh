#!/usr/bin/env bash
# Rewrites the program output shown in README.md from the programs
# themselves, or (with --check) fails when the README shows anything else.
#
# An excerpt in the README is a marker line with a shell command, a fenced
# block, and an end marker:
#
#   <!-- excerpt: kestrel examples/sample.pak V | head -n 30 -->
#   ```text
#   ...what the command writes...
#   ```
#   <!-- /excerpt -->
#
# The command runs with bash in the top directory of the source tree, with
# the directory of the built programs first on PATH. Blanks at the ends of
# lines are dropped (the README is edited with editors that drop them too);
# any other control character or byte above 0x7E in the output is an error,
# so a command whose output holds such bytes filters them itself, e.g. with
# LC_ALL=C tr -c '\n -~' .
#
# Usage: doc/update-readme-excerpts.sh [--check] [--bin-dir DIR] [README]
#   --bin-dir  where kestrel, plover and bittern were built (build/default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
check=false
bindir=$root/build/default
readme=$root/README.md
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=true ;;
    --bin-dir) bindir=$(cd "$2" && pwd); shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) readme=$1 ;;
  esac
  shift
done

for program in kestrel plover bittern; do
  if [ ! -x "$bindir/$program" ]; then
    echo "no built $program in $bindir" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the excerpt of one command, fenced, to standard output.
excerpt() {
  local cmd=$1 status=0
  (cd "$root" && PATH="$bindir:$PATH" bash -o pipefail -c "$cmd") >"$work/out" || status=$?
  # A program cut short by head ends with SIGPIPE (141); anything else that
  # is not 0 means the command did not work.
  if [ "$status" -ne 0 ] && [ "$status" -ne 141 ]; then
    echo "excerpt command failed with status $status: $cmd" >&2
    cat "$work/out" >&2
    return 1
  fi
  if [ ! -s "$work/out" ]; then
    echo "excerpt command wrote nothing: $cmd" >&2
    return 1
  fi
  if LC_ALL=C grep -qaP '[\x00-\x08\x0b-\x1f\x7f-\xff]' "$work/out"; then
    echo "excerpt holds control characters; filter them in the command: $cmd" >&2
    return 1
  fi
  if grep -q '^```' "$work/out"; then
    echo "excerpt holds a line that would end its fence: $cmd" >&2
    return 1
  fi
  printf '```text\n'
  sed 's/[[:blank:]]*$//' "$work/out"
  # The output's last line may lack its line end.
  [ -z "$(tail -c 1 "$work/out")" ] || printf '\n'
  printf '```\n'
}

new=$work/README.md
count=0
{
  inside=false
  lineno=0
  while IFS= read -r line || [ -n "$line" ]; do
    lineno=$((lineno + 1))
    if $inside; then
      if [ "$line" = "<!-- /excerpt -->" ]; then
        printf '%s\n' "$line"
        inside=false
      fi
      continue
    fi
    printf '%s\n' "$line"
    if [[ $line =~ ^'<!-- excerpt: '(.*)' -->'$ ]]; then
      excerpt "${BASH_REMATCH[1]}"
      inside=true
      start=$lineno
      count=$((count + 1))
    fi
  done <"$readme"
  if $inside; then
    echo "$readme:$start: excerpt without its <!-- /excerpt --> line" >&2
    exit 1
  fi
} >"$new"

if $check; then
  if ! diff -u --label "$readme" --label "as the programs write it" "$readme" "$new"; then
    echo "The README's excerpts are not what the programs write; run doc/update-readme-excerpts.sh" >&2
    exit 1
  fi
  echo "$count excerpts current"
else
  if cmp -s "$readme" "$new"; then
    echo "$count excerpts, all current"
  else
    cp "$new" "$readme"
    echo "$count excerpts written to $readme"
  fi
fi
