# Bash completion of kestrel, plover and bittern: the PAK file, then the
# action letter, then a printer name taken from the file's own listing.

# The printer names of a PAK file, one a line, as the program lists them.
_kestrel_printers() {
  "$1" "$2" L 2>/dev/null |
    sed -n 's/^ - \(.*\) (offset 0x[0-9A-F]*, [0-9]* bytes, flags=0x[0-9A-F]*)$/\1/p'
}

_kestrel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  case $COMP_CWORD in
    1)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
      else
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
    2)
      COMPREPLY=($(compgen -W 'L V R P B D X' -- "$cur"))
      ;;
    3)
      # The word as typed may open with a quote; names are matched without it.
      local typed=${cur#[\"\']} name
      local file=${COMP_WORDS[1]}
      file=${file/#\~/$HOME}
      while IFS= read -r name; do
        [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
      done < <(_kestrel_printers "${COMP_WORDS[0]}" "$file")
      ;;
  esac
}
complete -F _kestrel kestrel plover bittern
