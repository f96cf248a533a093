# Bash completion of paktool: the command, then its options, a layout or
# format where an option takes one, and files; printer names where a
# command takes them, from the file's own directory.

_paktool_commands='info check json extract dump compile roundtrip add replace remove rename merge'

# The options of each command.
_paktool_options() {
  local common='--help --version'
  case $1 in
    info) echo "-l --layout $common" ;;
    check) echo "-l --layout -q --quiet -v --verbose -W --warnings $common" ;;
    json) echo "-l --layout $common" ;;
    extract) echo "-d --directory -p --printer --force --encoding -l --layout $common" ;;
    dump) echo "--header --directory -p --printer -o --offset -n --length -f --format $common" ;;
    compile) echo "--profile --lossy -o -v --verbose $common" ;;
    roundtrip) echo "--profile --program --lossy $common" ;;
    add | replace | remove | rename) echo "--profile --force -o -n $common" ;;
    merge) echo "--profile --force -o -n $common" ;;
  esac
}

# The printer names of a PAK file, one a line.
_paktool_printers() {
  paktool json "$1" 2>/dev/null | sed -n 's/^{"index":[0-9]*,"name":"\(\([^"\\]\|\\.\)*\)".*/\1/p' |
    sed 's/\\"/"/g; s/\\\\/\\/g'
}

_paktool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$_paktool_commands --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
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
      local w file=
      for w in "${COMP_WORDS[@]:2}"; do
        [[ $w != -* && -f ${w/#\~/$HOME} ]] && { file=${w/#\~/$HOME}; break; }
      done
      if [[ -n $file ]]; then
        local typed=${cur#[\"\']} name
        while IFS= read -r name; do
          [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
        done < <(_paktool_printers "$file")
      fi
      return
      ;;
    -o | --offset | -n | --length)
      [[ $command == dump ]] && return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_paktool_options "$command")" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _paktool paktool
