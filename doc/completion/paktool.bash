# Bash completion of paktool: the command, then its options, a layout or
# format where an option takes one, and files; printer names where a
# command takes them, from the file's own directory.

_paktool_commands='info check json diff extract dump html compile roundtrip add replace remove rename merge'

# The options of each command; '=' marks one that takes an argument.
# check_completion.sh holds these against each command's --help.
_paktool_options() {
  local common='--help --version'
  case $1 in
    info) echo "-l= --layout= --names $common" ;;
    json) echo "-l= --layout= --force $common" ;;
    diff) echo "-l= --layout= --bytes --json -q --quiet --force --ppd --color $common" ;;
    check) echo "-l= --layout= -q --quiet -v --verbose -W --warnings --color $common" ;;
    extract) echo "-d= --directory= -p= --printer= --force --listing --encoding= -l= --layout= $common" ;;
    dump) echo "--header --directory -p= --printer= -s= --offset= -n= --length= -f= --format= -a --annotate --color $common" ;;
    html) echo "-l= --layout= -o= --output= $common" ;;
    compile) echo "-o= --output= -l= --layout= --profile= --lossy -q --quiet -v --verbose --wait= --color $common" ;;
    roundtrip) echo "-l= --layout= --profile= --program= --lossy --pak -j= --jobs= --from= --keep= -v --verbose $common" ;;
    add | replace) echo "-o= --output= -n --dry-run --force -l= --layout= --profile= --lossy -q --quiet --wait= $common" ;;
    remove | rename) echo "-o= --output= -n --dry-run --force -l= --layout= --profile= --wait= $common" ;;
    merge) echo "-o= --output= -n --dry-run --skip-taken --force -l= --layout= --profile= --wait= $common" ;;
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

# The printer names of a PAK file, one a line (paktool info --names reads
# the directory alone, however large the file).
_paktool_printers() {
  paktool info --names -- "$1" 2>/dev/null
}

# The word being typed as the shell will pass it: the quotes and backslashes
# of what is typed so far taken away (kestrel.bash has the same; each
# completion is loaded alone).
_paktool_dequote() {
  local w=$1
  case $w in
    \"*)
      w=${w#\"}
      w=${w//\\\\/$'\1'}
      w=${w//\\\"/\"}
      w=${w//\\\$/\$}
      w=${w//\\\`/\`}
      w=${w//$'\1'/\\}
      ;;
    \'*) w=${w#\'} ;;
    *)
      local out= i
      for ((i = 0; i < ${#w}; i++)); do
        if [[ ${w:i:1} == \\ ]]; then ((i++)); fi
        out+=${w:i:1}
      done
      w=$out
      ;;
  esac
  printf '%s' "$w"
}

# COMPREPLY: the printer names of the file that start with what is typed,
# quoted as the word is: in a word opened with a quote the names go back as
# they are and readline quotes them and closes the quote (-o filenames); in
# an unquoted one each is quoted here (printf %q: a backslash before each
# blank, '$' and quote), which readline does not do for every character.
_paktool_complete_printers() {
  local file typed name
  file=$(_paktool_dequote "$1")
  file=${file/#\~/$HOME}
  [[ -f $file ]] || return
  typed=$(_paktool_dequote "$2")
  local quoted=
  [[ $2 == [\"\']* ]] && { quoted=1; compopt -o filenames 2>/dev/null; }
  while IFS= read -r name; do
    [[ $name == "$typed"* ]] || continue
    if [[ -n $quoted ]]; then COMPREPLY+=("$name"); else COMPREPLY+=("$(printf '%q' "$name")"); fi
  done < <(_paktool_printers "$file")
}

# The PAK file of a command: the first operand that is a file.
_paktool_pak_file() {
  local w
  for w in "${COMP_WORDS[@]:2}"; do
    local f
    f=$(_paktool_dequote "$w")
    [[ $w != -* && -f ${f/#\~/$HOME} ]] && { printf '%s' "$w"; return; }
  done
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
      _paktool_complete_printers "$(_paktool_pak_file)" "$cur"
      return
      ;;
    =)
      # --printer=NAME: the shell breaks the word at '='.
      if [[ ${COMP_WORDS[COMP_CWORD-2]} == --printer ]]; then
        _paktool_complete_printers "$(_paktool_pak_file)" "$cur"
        return
      fi
      ;;
  esac
  if [[ $cur == --printer=* ]]; then  # when '=' breaks no word
    _paktool_complete_printers "$(_paktool_pak_file)" "${cur#--printer=}"
    return
  fi
  # An option that takes an argument: nothing to offer but files.
  if [[ $prev == -* && $options == *" $prev= "* && $prev != *=* ]]; then
    [[ $prev == -s || $prev == --offset || $prev == -n || $prev == --length || $prev == -j || $prev == --jobs ||
      $prev == --wait ]] && return
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi
  if [[ ($command == dump || $command == check || $command == compile || $command == diff) && $cur == --color=* ]]; then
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
      # Its argument: the next word, or, where the shell broke the word at
      # '=', the two after it.
      if [[ $w != *=* && $options == *" $w= "* ]]; then
        [[ ${COMP_WORDS[i+1]} == = ]] && ((i++))
        ((i++))
      fi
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
