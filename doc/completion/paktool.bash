# Bash completion of paktool: the command, then its options, a layout or
# format where an option takes one, and files; printer names where a
# command takes them, from the file's own directory.

_paktool_commands='info check json diff extract dump html compile roundtrip add replace remove rename merge'

# The options of each command; '=' marks one that takes an argument.
# check_completion.sh holds these against each command's --help.
_paktool_options() {
  local common='--help --version'
  case $1 in
    info) echo "-l= --layout= $common" ;;
    json) echo "-l= --layout= --force $common" ;;
    diff) echo "-l= --layout= --bytes --json -q --quiet --force $common" ;;
    check) echo "-l= --layout= -q --quiet -v --verbose -W --warnings --color $common" ;;
    extract) echo "-d= --directory= -p= --printer= --force --encoding= -l= --layout= $common" ;;
    dump) echo "--header --directory -p= --printer= -s= --offset= -n= --length= -f= --format= -a --annotate --color $common" ;;
    html) echo "-l= --layout= -o= --output= $common" ;;
    compile) echo "-o= --output= -l= --layout= --profile= --lossy -q --quiet -v --verbose --wait= --color $common" ;;
    roundtrip) echo "-l= --layout= --profile= --program= --lossy -j= --jobs= --from= --keep= -v --verbose $common" ;;
    add | replace) echo "-o= --output= -n --dry-run --force -l= --layout= --profile= --lossy -q --quiet --wait= $common" ;;
    remove | rename | merge) echo "-o= --output= -n --dry-run --force -l= --layout= --profile= --wait= $common" ;;
  esac
}

# Which operands of a command are printer names (0 is the PAK file):
# "1+" every one after the file, "1" the first after it, "2+" every one
# after the second file.
_paktool_printer_operands() {
  case $1 in
    json | html | remove) echo '1+' ;;
    diff) echo '2+' ;;
    rename | replace) echo '1' ;;
  esac
}

# The printer names of a PAK file, one a line.
_paktool_printers() {
  paktool json "$1" 2>/dev/null | sed -n 's/^{"index":[0-9]*,"name":"\(\([^"\\]\|\\.\)*\)".*/\1/p' |
    sed 's/\\"/"/g; s/\\\\/\\/g'
}

# COMPREPLY: the printer names of the file that start with what is typed.
_paktool_complete_printers() {
  local file=${1/#\~/$HOME} cur=$2
  [[ -f $file ]] || return
  local typed=${cur#[\"\']} name
  while IFS= read -r name; do
    [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done < <(_paktool_printers "$file")
}

_paktool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$_paktool_commands help --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$_paktool_commands" -- "$cur"))
    return
  fi
  local options
  options=" $(_paktool_options "$command") "
  case $prev in
    -l | --layout | --profile)
      COMPREPLY=($(compgen -W 'kestrel plover bittern' -- "$cur"))
      return
      ;;
    -f | --format)
      COMPREPLY=($(compgen -W 'table hex raw' -- "$cur"))
      return
      ;;
    --encoding)
      COMPREPLY=($(compgen -W 'ISOLatin1' -- "$cur"))
      return
      ;;
    -d | --directory)
      if [[ $command == extract ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return
      fi
      ;;
    -p | --printer)
      # The PAK file is the first operand that is a file.
      local w
      for w in "${COMP_WORDS[@]:2}"; do
        [[ $w != -* && -f ${w/#\~/$HOME} ]] && { _paktool_complete_printers "$w" "$cur"; break; }
      done
      return
      ;;
  esac
  # An option that takes an argument: nothing to offer but files.
  if [[ $prev == -* && $options == *" $prev= "* && $prev != *=* ]]; then
    [[ $prev == -s || $prev == --offset || $prev == -n || $prev == --length || $prev == -j || $prev == --jobs ||
      $prev == --wait ]] && return
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi
  if [[ ($command == dump || $command == check || $command == compile) && $cur == --color=* ]]; then
    COMPREPLY=($(compgen -W '--color=auto --color=always --color=never' -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${options//=/}" -- "$cur"))
    return
  fi
  # Which operand is being typed: options and their arguments step over.
  local i operand=0 file= dashes=
  for ((i = 2; i < COMP_CWORD; i++)); do
    local w=${COMP_WORDS[i]}
    if [[ -z $dashes && $w == -- ]]; then
      dashes=1
    elif [[ -z $dashes && $w == -?* ]]; then
      [[ $w != *=* && $options == *" $w= "* ]] && ((i++))
    else
      ((operand == 0)) && file=$w
      ((operand++))
    fi
  done
  local printers
  printers=$(_paktool_printer_operands "$command")
  if [[ -n $printers && $operand -ge ${printers%+} ]] && [[ $printers == *+ || $operand == "$printers" ]]; then
    _paktool_complete_printers "$file" "$cur"
    return
  fi
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _paktool paktool
