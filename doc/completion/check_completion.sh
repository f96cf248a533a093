#!/usr/bin/env bash
# Test: the completion scripts complete the commands, options, action
# letters and printer names that the programs take.
#   check_completion.sh COMPLETION_DIR BIN_DIR SAMPLE.pak
set -u
dir=$1 bin=$2 sample=$3
export PATH="$bin:$PATH"
source "$dir/kestrel.bash"
failed=0

# Completes the words (the last is the one being typed) with the function
# and compares COMPREPLY, one item a line, with the expected text.
expect() {
  local fn=$1 want=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$fn" 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}")
  if [[ $got != "$want" ]]; then
    echo "completing '$*' with $fn: wanted"
    printf '%s\n' "$want"
    echo "got"
    printf '%s\n' "$got"
    failed=1
  fi
}

for program in kestrel plover bittern; do
  expect _kestrel $'L\nV\nR\nP\nB\nD\nX' "$program" "$sample" ""
  expect _kestrel "P" "$program" "$sample" "P"
  expect _kestrel $'--help\n--version' "$program" "--"
done
# In a word opened with a quote the names go back as they are (readline
# quotes them, -o filenames); in an unquoted one, quoted with printf %q.
expect _kestrel $'Fieldfare\\ LX\\ 4200\nFieldfare\\ LX\\ 2100' kestrel "$sample" P "Fieldfare L"
expect _kestrel 'Fieldfare CX 5600' kestrel "$sample" P '"Fieldfare C'
expect _kestrel 'Fieldfare\ CX\ 5600' kestrel "$sample" P 'Fieldfare\ C'

if [[ -f $dir/paktool.bash && -x $bin/paktool ]]; then
  source "$dir/paktool.bash"
  # A name with a backslash and quotes in it.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  quoted=$scratch/quoted.pak
  paktool rename -o "$quoted" "$sample" "Fieldfare CX 5600" 'Caf\ "T\r"' || failed=1
  expect _paktool $'check\ncompile' paktool c
  expect _paktool $'roundtrip\nreplace\nremove\nrename' paktool r
  expect _paktool $'-W' paktool check -W
  expect _paktool $'--force' paktool extract --f
  expect _paktool $'--format' paktool dump --f
  expect _paktool $'table' paktool dump -f t
  expect _paktool $'--color=auto\n--color=always' paktool dump --color=a
  expect _paktool $'--output' paktool html --o
  expect _paktool 'Fieldfare\ LX\ 2100' paktool html "$sample" "Fieldfare LX 2"
  expect _paktool $'plover' paktool check --layout p
  expect _paktool $'ISOLatin1' paktool extract --encoding I
  expect _paktool 'Fieldfare\ LX\ 2100' paktool extract "$sample" -p "Fieldfare LX 2"
  expect _paktool $'--bytes' paktool diff --b
  expect _paktool 'Fieldfare\ CX\ 5600' paktool diff --layout kestrel "$sample" "$sample" "Fieldfare C"
  expect _paktool $'check\ncompile' paktool help c
  # A printer name wherever a command takes one.
  expect _paktool 'Fieldfare\ LX\ 2100' paktool json "$sample" "Fieldfare LX 2"
  expect _paktool $'Fieldfare\ LX\ 4200\nFieldfare\ LX\ 2100' paktool json -l kestrel "$sample" "Fieldfare L"
  expect _paktool 'Fieldfare CX 5600' paktool json "$sample" "Fieldfare LX 2100" '"Fieldfare C'
  expect _paktool 'Fieldfare\ CX\ 5600' paktool remove -n "$sample" "Fieldfare LX 2100" "Fieldfare C"
  expect _paktool 'Fieldfare\ CX\ 5600' paktool rename --layout=kestrel "$sample" "Fieldfare C"
  expect _paktool 'Fieldfare\ CX\ 5600' paktool replace -o out.pak "$sample" "Fieldfare C"
  expect _paktool 'Fieldfare\ CX\ 5600' paktool dump "$sample" -p "Fieldfare C"
  expect _paktool 'Fieldfare\ CX\ 5600' paktool extract "$sample" --printer "Fieldfare C"
  expect _paktool '' paktool rename "$sample" "Fieldfare LX 2100" "Fieldfare C"
  # Matched with the quoting of what is typed so far taken away; back as
  # they are after a quote, quoted with printf %q without one.
  expect _paktool 'Fieldfare\ CX\ 5600' paktool json "$sample" 'Fieldfare\ C'
  expect _paktool 'Fieldfare CX 5600' paktool json "$sample" "'Fieldfare C"
  expect _paktool '' paktool json "$sample" '"Fieldfare\ C'
  expect _paktool 'Caf\ "T\r"' paktool json "$quoted" '"Caf\\ \"T'
  expect _paktool 'Fieldfare\ CX\ 5600' paktool dump "$sample" --printer = "Fieldfare C"
  expect _paktool $'Fieldfare\\ LX\\ 4200\nFieldfare\\ CX\\ 5600\nFieldfare\\ LX\\ 2100' paktool dump "$sample" --printer = ""
  expect _paktool 'Fieldfare\ CX\ 5600' paktool dump "$sample" "--printer=Fieldfare C"
  expect _paktool 'Fieldfare\ CX\ 5600' paktool json --layout = kestrel "$sample" "Fieldfare C"
  expect _paktool '--names' paktool info --n
  # Every command of the program's help has its completion, and the
  # options of each are those of its help: the same names, and '=' on
  # those that take an argument (the help names the argument after it).
  for c in $(paktool --help | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p'); do
    [[ " $_paktool_commands " == *" $c "* ]] || { echo "command $c is not completed"; failed=1; }
    helped=$(paktool "$c" --help | sed -nE '/^ +-/p' | while IFS= read -r line; do
      arg=
      [[ $line =~ ^\ +(-[A-Za-z0-9?],\ )?--[a-z][a-z0-9-]*[\ =][A-Z] ]] && arg='='
      [[ $line =~ ^\ +-([A-Za-z0-9?]),\  ]] && printf '%s\n' "-${BASH_REMATCH[1]}$arg"
      [[ $line =~ ^\ +(-[A-Za-z0-9?],\ )?(--[a-z][a-z0-9-]*) ]] && printf '%s\n' "${BASH_REMATCH[2]}$arg"
    done | sort)
    completed=$(printf '%s\n' $(_paktool_options "$c") | sort)
    if [[ $helped != "$completed" ]]; then
      echo "paktool $c: the completion's options differ from its --help (< help, > completion):"
      diff <(echo "$helped") <(echo "$completed")
      failed=1
    fi
  done
fi
exit $failed
