#!/usr/bin/env bash
# Test: the completions of paktool and kestrel as a user types them. A bash
# in a tmux pane sources them; keys are sent to it, TAB among them, and the
# command line that results is compared with the one expected. Printer
# names hold spaces, as nearly every real one does.
#   check_typed_completion.sh COMPLETION_DIR BIN_DIR SAMPLE.pak
set -u
dir=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) sample=$3
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
work=$(mktemp -d)
socket=paktool-completion-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cp "$sample" "$work/sample.pak"
# A name with a quote, a '$' and a backslash: each must come back quoted so
# that the shell passes the name itself.
"$bin/paktool" rename -o "$work/odd.pak" "$sample" "Fieldfare CX 5600" 'Caf "T" $x\y' || exit 1
# A paktool that notes how the completion calls it; the inspectors as they are.
mkdir "$work/bin"
ln -s "$bin/kestrel" "$work/bin/"
cat >"$work/bin/paktool" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/calls"
exec "$bin/paktool" "\$@"
EOF
chmod +x "$work/bin/paktool"
cat >"$work/rc" <<EOF
PS1='$ '
unset HISTFILE
PATH=$work/bin:\$PATH
source "$dir/paktool.bash"
source "$dir/kestrel.bash"
bind 'set bell-style none'
EOF
tmux -L "$socket" new-session -d -x 200 -y 40 -c "$work" \
  "env -i HOME=$work TERM=screen LC_ALL=C.UTF-8 bash --noprofile --rcfile $work/rc -i"
failed=0

# The pane's last line that starts with the prompt.
line() { tmux -L "$socket" capture-pane -p | grep '^\$' | tail -n 1; }
screen() { tmux -L "$socket" capture-pane -p | grep -v '^$'; }

# Waits until the pane's command line is $1 (at most 10 s); true if it is.
await() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(line) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}
await '$' || { echo "the shell did not start"; screen; exit 1; }

# Types $1 (literally), then each key of the rest (tmux key names), and
# compares the command line with $want; then clears the line.
typed() {
  local want=$1 text=$2
  shift 2
  tmux -L "$socket" send-keys -l -- "$text"
  local key
  for key in "$@"; do
    sleep 0.3
    tmux -L "$socket" send-keys "$key"
  done
  if ! await "$want"; then
    echo "typing '$text' then $*: wanted the line"
    echo "$want"
    echo "got"
    screen
    failed=1
  fi
  tmux -L "$socket" send-keys C-u
  await '$' || true
}

typed '$ paktool json sample.pak "Fieldfare CX 5600"' 'paktool json sample.pak "Fieldfare C' Tab
typed '$ paktool json sample.pak Fieldfare\ CX\ 5600' 'paktool json sample.pak Fieldfare\ C' Tab
typed "$ paktool json sample.pak 'Fieldfare CX 5600'" "paktool json sample.pak 'Fieldfare C" Tab
# Two names share "Fieldfare LX ": the first TAB gives that much, the next
# a digit more.
typed '$ paktool json sample.pak Fieldfare\ LX\' 'paktool json sample.pak Fieldfare\ L' Tab
typed '$ paktool json sample.pak Fieldfare\ LX\ 2100' 'paktool json sample.pak Fieldfare\ L' Tab 2 Tab
typed '$ paktool json sample.pak "Fieldfare LX 4200"' 'paktool json sample.pak "Fieldfare L' Tab 4 Tab
typed '$ paktool remove sample.pak "Fieldfare LX 2100" "Fieldfare CX 5600"' \
  'paktool remove sample.pak "Fieldfare LX 2100" "Fieldfare C' Tab
typed '$ paktool dump sample.pak -p "Fieldfare CX 5600"' 'paktool dump sample.pak -p "Fieldfare C' Tab
typed '$ paktool dump sample.pak --printer=Fieldfare\ CX\ 5600' 'paktool dump sample.pak --printer=Fieldfare\ C' Tab
typed '$ paktool dump sample.pak --printer="Fieldfare CX 5600"' 'paktool dump sample.pak --printer="Fieldfare C' Tab
typed '$ paktool extract sample.pak --printer=Fieldfare\ LX\ 2100' 'paktool extract sample.pak --printer=F' Tab L Tab 2 Tab
typed '$ kestrel sample.pak P "Fieldfare CX 5600"' 'kestrel sample.pak P "Fieldfare C' Tab
typed '$ kestrel sample.pak V Fieldfare\ LX\ 2100' 'kestrel sample.pak V Fieldfare\ L' Tab 2 Tab
typed '$ paktool json odd.pak "Caf \"T\" \$x\\y"' 'paktool json odd.pak "C' Tab
typed '$ paktool json odd.pak Caf\ \"T\"\ \$x\\y' 'paktool json odd.pak C' Tab
typed "$ paktool json odd.pak 'Caf \"T\" \$x\\y'" "paktool json odd.pak 'C" Tab

# What is completed is what finds the printer.
: >"$work/calls"
tmux -L "$socket" send-keys -l -- 'paktool json sample.pak "Fieldfare C'
sleep 0.3
tmux -L "$socket" send-keys Tab
await '$ paktool json sample.pak "Fieldfare CX 5600"' || failed=1
tmux -L "$socket" send-keys -l -- ' >found.json; echo "status $?"'
tmux -L "$socket" send-keys Enter
for ((i = 0; i < 100; i++)); do
  [[ -n $(tmux -L "$socket" capture-pane -p | grep '^status ') ]] && break
  sleep 0.1
done
if [[ $(tmux -L "$socket" capture-pane -p | grep '^status ') != 'status 0' ]] ||
  ! grep -q '^{"index":1,"name":"Fieldfare CX 5600"' "$work/found.json"; then
  echo "the completed command did not find the printer:"
  screen
  failed=1
fi
# The completion reads the names with info --names, never json.
if [[ $(grep -v '^json sample.pak Fieldfare CX 5600$' "$work/calls") != 'info --names -- sample.pak' ]]; then
  echo "the completion called paktool as:"
  cat "$work/calls"
  failed=1
fi
exit $failed
