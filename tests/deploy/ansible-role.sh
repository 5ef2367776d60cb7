#!/usr/bin/env bash
# The Ansible role run as an operator runs it, against this machine with the demo
# terminals under Wine: check mode on a host that never had the release judges with
# the release asked for and leaves the host as it was; the first run changes the
# terminals, the second changes nothing; check mode with a newer release says
# changed for exactly the terminals the real run then changes, and writes no byte;
# an older release kept beside on the host is never taken for terminals; a terminal
# that cannot be written fails the play with its own line. The Windows tasks are
# checked for syntax (no Windows host here).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
. "$root/scripts/wine-env"
command -v ansible-playbook >/dev/null || { echo "ansible-playbook is missing (scripts/test installs it)"; exit 1; }

pelorin_wine_prefix "$build" ansible
trap '"$WINESERVER_BIN" -k >/dev/null 2>&1 || true' EXIT
(cd "$WINEPREFIX/drive_c" && "$WINE_BIN" "$(pelorin_win_path "$build" "$build/bin/demo-machine.exe")" 'C:\') >/dev/null
"$WINESERVER_BIN" -w

# The release: the programs with the installation set beside them.
release=$build/ansible-release
rm -rf "$release"; mkdir -p "$release"
cp "$build/bin/InstallerCmd.exe" "$build/bin/Installer.exe" "$build/bin/dravo.sin" "$release/"
cp -r "$build/bin/喊单系统" "$build/bin/跟单系统" "$release/"

out=$build/ansible-role.log
: >"$out"
vars=$(printf '{"pelorin_release": "%s", "pelorin_wine_prefix": "%s", "pelorin_busy_delay": 1,
  "pelorin_dest": "C:\\\\Programs\\\\Pelorin",
  "pelorin_wine_environment": {"HOME": "%s", "XDG_DATA_HOME": "%s", "WINEDLLOVERRIDES": "%s"}}' \
  "$release" "$WINEPREFIX" "$HOME" "$XDG_DATA_HOME" "$WINEDLLOVERRIDES")
last=$build/ansible-role-last.log
play() { # ansible-playbook options...; prints the recap line of the host (the whole output in $last)
  echo "== ansible-playbook $*" >>"$out"
  local rc=0
  LC_ALL=C.UTF-8 LANG=C.UTF-8 ANSIBLE_ROLES_PATH="$root/deploy/ansible/roles" ANSIBLE_NOCOLOR=1 \
    ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false \
    ansible-playbook -i localhost, -c local "$root/deploy/ansible/site.yml" -e "$vars" "$@" >"$last" 2>&1 || rc=$?
  cat "$last" >>"$out"
  echo "rc=$rc" >>"$out"
  echo "rc=$rc $(grep -E '^localhost +:' "$last" | tail -n 1)"
}
# The folders of the terminals the last play says changed (would change), sorted: its
# per-terminal lines read "folder | result | code | changed | needs".
changed_terminals() { grep -oE '"[^"]+ \| ok \| [a-z-]+ \| True \| [a-z]*"' "$last" | sed -E 's/^"([^|]+) \|.*/\1/' | sort; }
fail() { echo "FAILED: $*"; echo "--- $out:"; tail -n 60 "$out"; exit 1; }
# Every file of the terminals and their data folders, with its hash.
terminal_files() {
  (cd "$WINEPREFIX/drive_c" && find . -type f -not -path './windows/*' -not -path './Programs/*' \
     -not -path './users/*/Documents/*' -not -path './xdg-data/*' -not -path './ProgramData/*' -print0 |
     sort -z | xargs -0 md5sum)
}
changed() { [[ $1 =~ changed=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; }
failed() { [[ $1 =~ failed=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; }

LC_ALL=C.UTF-8 ANSIBLE_ROLES_PATH="$root/deploy/ansible/roles" \
  ansible-playbook --syntax-check -i localhost, "$root/deploy/ansible/site.yml" -e "$vars" >>"$out" 2>&1 ||
  fail "syntax check"

untouched=$(terminal_files)
# Check mode on a host that never had the release: judged with the release asked for,
# and the host is left as it was.
recap=$(play --check)
[[ $recap == rc=0* ]] && changed "$recap" && ! failed "$recap" || fail "check mode before any release: $recap"
[ "$(terminal_files)" = "$untouched" ] || fail "check mode wrote into a terminal"
[ ! -e "$WINEPREFIX/drive_c/Programs/Pelorin" ] && [ ! -e "$WINEPREFIX/drive_c/Programs/Pelorin-check" ] ||
  fail "check mode left a release on the host"
grep -q 'MetaTrader 4 | ok | installed | True' "$last" || fail "check mode shows no line per terminal"
would=$(changed_terminals)
recap=$(play)
[[ $recap == rc=0* ]] && changed "$recap" && ! failed "$recap" || fail "first run: $recap"
installed=$(terminal_files)
[ "$installed" != "$untouched" ] || fail "the first run changed no terminal file"
[ "$(changed_terminals)" = "$would" ] || fail "check mode said other terminals would change than the run changed"
# A portable terminal loads its EAs from its own folder.
ea='Portable/MT4 Portable/MQL4/Experts/TavrelSignalReceiver.ex4'
[ -f "$WINEPREFIX/drive_c/$ea" ] || fail "no receiver EA installed in the portable terminal"
recap=$(play)
[[ $recap == rc=0* ]] && ! changed "$recap" && ! failed "$recap" || fail "second run: $recap"
[ "$(terminal_files)" = "$installed" ] || fail "the second run changed terminal files"

# A newer release on the controller, an older one kept beside on the host (on the
# drive the search walks): check mode judges with the newer one, says changed for
# the terminals the real run then changes, and writes nothing; the older release is
# never taken for terminals.
newer=$build/ansible-release-newer
rm -rf "$newer"; cp -r "$release" "$newer"
printf 'a newer build' >>"$newer/跟单系统/experts/TavrelSignalReceiver.ex4"
printf 'a newer build' >>"$newer/跟单系统/experts/TavrelSignalReceiver.ex5"
cp -r "$release" "$WINEPREFIX/drive_c/Pelorin 5.0.21"
installed=$(terminal_files)
newer_vars="{\"pelorin_release\": \"$newer\"}"
recap=$(play --check -e "$newer_vars")
[[ $recap == rc=0* ]] && changed "$recap" && ! failed "$recap" || fail "check mode with a newer release: $recap"
[ "$(terminal_files)" = "$installed" ] || fail "check mode with a newer release wrote into a terminal"
would=$(changed_terminals)
[ -n "$would" ] || fail "check mode with a newer release said nothing would change"
recap=$(play -e "$newer_vars")
[[ $recap == rc=0* ]] && changed "$recap" && ! failed "$recap" || fail "run with a newer release: $recap"
[ "$(changed_terminals)" = "$would" ] || fail "the newer release changed other terminals than check mode said"
grep -q 'Pelorin 5.0.21' "$last" && fail "the older release on the host was taken for a terminal"
recap=$(play)
[[ $recap == rc=0* ]] && ! failed "$recap" || fail "back to the first release: $recap"
installed=$(terminal_files)

# One terminal loses the copier; check mode says so and writes nothing.
(cd "$WINEPREFIX/drive_c" && "$WINE_BIN" 'C:\Programs\Pelorin\InstallerCmd.exe' uninstall 'C:\MetaTrader 4' >/dev/null) ||
  fail "uninstall of C:\\MetaTrader 4"
before=$(terminal_files)
[ "$before" != "$installed" ] || fail "the uninstall changed nothing"
recap=$(play --check)
[[ $recap == rc=0* ]] && changed "$recap" && ! failed "$recap" || fail "check mode: $recap"
[ "$(terminal_files)" = "$before" ] || fail "check mode wrote into a terminal"

# An EA of the user's, read-only where the copier's goes: that terminal fails the play, by name.
printf 'an EA of the user\n' >"$WINEPREFIX/drive_c/$ea"
"$WINE_BIN" cmd /c attrib +r "C:\\${ea//\//\\}" >/dev/null 2>&1
recap=$(play -e '{"pelorin_terminals": ["C:\\Portable\\MT4 Portable\\"]}')
"$WINE_BIN" cmd /c attrib -r "C:\\${ea//\//\\}" >/dev/null 2>&1
[[ $recap != rc=0* ]] && failed "$recap" || fail "a read-only EA did not fail the play: $recap"
[ "$(cat "$WINEPREFIX/drive_c/$ea")" = 'an EA of the user' ] || fail "the user's read-only EA was replaced"
grep -qE '"C:\\\\Portable\\\\MT4 Portable: [a-z-]+: ' "$last" || fail "the failure does not name the terminal on its own line"
echo "ansible role: check mode judged with the release asked for and wrote nothing, first run changed, second unchanged, an older release beside was no terminal, a failed terminal failed the play on its own line"
