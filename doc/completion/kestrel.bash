# Bash completion of kestrel, plover and bittern: the PAK file, then the
# action letter, then a printer name taken from the file's own listing.

# The printer names of a PAK file, one a line, as the program lists them.
_kestrel_printers() {
  "$1" "$2" L 2>/dev/null |
    sed -n 's/^ - \(.*\) (offset 0x[0-9A-F]*, [0-9]* bytes, flags=0x[0-9A-F]*)$/\1/p'
}

# The word being typed as the shell will pass it: the quotes and backslashes
# of what is typed so far taken away (paktool.bash has the same; each
# completion is loaded alone).
_kestrel_dequote() {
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
      # Names are matched with the word's quoting taken away; in a word
      # opened with a quote they go back as they are and readline quotes
      # them (-o filenames), in an unquoted one each is quoted here.
      local typed name file quoted=
      typed=$(_kestrel_dequote "$cur")
      file=$(_kestrel_dequote "${COMP_WORDS[1]}")
      file=${file/#\~/$HOME}
      [[ $cur == [\"\']* ]] && { quoted=1; compopt -o filenames 2>/dev/null; }
      while IFS= read -r name; do
        [[ $name == "$typed"* ]] || continue
        if [[ -n $quoted ]]; then COMPREPLY+=("$name"); else COMPREPLY+=("$(printf '%q' "$name")"); fi
      done < <(_kestrel_printers "${COMP_WORDS[0]}" "$file")
      ;;
  esac
}
complete -F _kestrel kestrel plover bittern
