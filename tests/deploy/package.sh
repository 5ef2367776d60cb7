#!/usr/bin/env bash
# The release as a user gets it: scripts/package in two clean build folders gives the
# same bytes; the zip holds exactly the programs, the set, the guide and the notice,
# and its SHA256SUMS verifies; unpacked on a demo machine in a fresh Wine prefix, on a
# drive the search walks, the command line finds the demo terminals (not the set's
# folders) and installs the receiver, and the window opens. Signed with a throwaway
# certificate, every exe verifies and still runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
work=$build/package-test
rm -rf "$work"; mkdir -p "$work"
fail() { echo "FAILED: $*"; exit 1; }
version=$(sed -n 's/^#define PELORIN_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' "$root/res/Version.h" | paste -sd.)
name=Pelorin-$version

# Two clean builds of this commit, one after the other.
for b in a b; do
  "$root/scripts/package" --build "$work/build-$b" --out "$work/release-$b" >"$work/package-$b.log" 2>&1 ||
    { cat "$work/package-$b.log"; fail "scripts/package ($b)"; }
done
zip=$work/release-a/$name.zip
[ -f "$zip" ] || fail "no $name.zip"
cmp "$zip" "$work/release-b/$name.zip" || fail "two builds of the same commit differ"
for exe in Installer InstallerMain InstallerCmd; do
  cmp "$work/build-a/bin/$exe.exe" "$work/build-b/bin/$exe.exe" || fail "$exe.exe differs between the builds"
  if grep -a -q -e "$root" -e "$work" "$work/build-a/bin/$exe.exe"; then fail "$exe.exe holds a path of the build machine"; fi
done
(cd "$work/release-a" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
grep -q "unsigned" "$work/package-a.log" || fail "an unsigned release does not say so"

# Exactly what a user needs: the programs, the set, the guide with its pictures, the notice.
/usr/bin/python3 -m zipfile -e "$zip" "$work/unpacked"
top=$work/unpacked/$name
{
  printf '%s\n' Installer.exe InstallerMain.exe InstallerCmd.exe README.txt
  (cd "$root/docs/guide" && find . -name '*.html' -o -name '*.css' -o -path './images/*' -type f) | sed 's|^\./|guide/|'
  (cd "$work/build-a/bin" && find . -mindepth 1 ! -name '*.exe' -type f) | sed 's|^\./||'
} | LC_ALL=C sort >"$work/expected.txt"
(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/unpacked.txt"
diff "$work/expected.txt" "$work/unpacked.txt" || fail "the zip does not hold exactly the release's files"
[ -z "$(cd "$work/unpacked" && find . -mindepth 1 -maxdepth 1 ! -name "$name")" ] || fail "the zip holds more than its folder"
grep -q "$version" "$top/README.txt" || fail "the notice does not give the version"
# Each guide's pictures are in the zip.
for guide in "$top"/guide/*.html; do
  pictures=$(grep -o 'src="images/[^"]*"' "$guide" | sed 's/^src="//; s/"$//')
  [ -n "$pictures" ] || fail "$(basename "$guide") shows no picture"
  for p in $pictures; do [ -f "$top/guide/$p" ] || fail "$(basename "$guide"): $p is missing"; done
done

# A fresh prefix with the demo terminals on C:, the release unpacked on C: too.
. "$root/scripts/wine-env"
pelorin_wine_prefix "$build" package
trap '"$WINESERVER_BIN" -k >/dev/null 2>&1 || true' EXIT
(cd "$WINEPREFIX/drive_c" && "$WINE_BIN" "$(pelorin_win_path "$build" "$build/bin/demo-machine.exe")" 'C:\') >/dev/null
cp -r "$top" "$WINEPREFIX/drive_c/"
release="C:\\$name"
cmd() { (cd "$WINEPREFIX/drive_c" && "$WINE_BIN" "$release\\InstallerCmd.exe" "$@" 2>>"$work/wine.err"); }

cmd --version | grep -q "$version" || fail "InstallerCmd --version does not say $version"
cmd list --search --json >"$work/list.json" || fail "list --search"
found=$(grep -c '"folder": "C:' "$work/list.json" || true)
# Every demo terminal, the one four levels deep through its data folder; none of the release's folders.
[ "$found" -eq 8 ] || { cat "$work/list.json"; fail "list --search found $found terminals, not the demo's 8"; }
if grep -q "$name" "$work/list.json"; then cat "$work/list.json"; fail "the set's folders were taken for terminals"; fi
cmd install receiver --all --json >"$work/install.json" || { cat "$work/install.json"; fail "install receiver --all"; }
grep -q '"done": 8, "failed": 0}' "$work/install.json" || { cat "$work/install.json"; fail "not every terminal installed"; }
[ -f "$WINEPREFIX/drive_c/Portable/MT4 Portable/MQL4/Experts/TavrelSignalReceiver.ex4" ] ||
  fail "no receiver EA in the portable terminal"

# The window opens (its title carries the version); waits up to a minute.
window_shows() {
  local pid shown=1
  pushd "$WINEPREFIX/drive_c" >/dev/null
  "$WINE_BIN" "$release\\Installer.exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  popd >/dev/null
  for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q "V$version"; then shown=0; break; fi
    sleep 0.2
  done
  "$WINESERVER_BIN" -k >/dev/null 2>&1
  # A program whose server ended under it can hang on the server's pipe, holding the
  # test's output open: it is ended here, by its own process id.
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return $shown
}
window_shows || fail "Installer.exe showed no window"

# Signed with a throwaway certificate: every exe verifies, a second signed build is
# the same bytes, and the signed programs still run.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pelorin test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/sign.key" -out "$work/sign.crt" >/dev/null 2>&1 || fail "making a test certificate"
for b in a b; do
  PELORIN_SIGN_CERT=$work/sign.crt PELORIN_SIGN_KEY=$work/sign.key \
    "$root/scripts/package" --build "$work/build-$b" --out "$work/signed-$b" >"$work/sign-$b.log" 2>&1 ||
    { cat "$work/sign-$b.log"; fail "signed package ($b)"; }
done
grep -q "signed (Authenticode) by" "$work/sign-a.log" || fail "the signed release does not say so"
cmp "$work/signed-a/$name.zip" "$work/signed-b/$name.zip" || fail "two signed builds differ"
/usr/bin/python3 -m zipfile -e "$work/signed-a/$name.zip" "$work/signed"
for exe in Installer InstallerMain InstallerCmd; do
  osslsigncode verify -CAfile "$work/sign.crt" -in "$work/signed/$name/$exe.exe" >"$work/verify-$exe.log" 2>&1 ||
    { cat "$work/verify-$exe.log"; fail "$exe.exe: the signature does not verify"; }
done
# A .pfx with a password, as certificates are often delivered, signs as well.
printf 'pfx-secret\n' >"$work/sign.pass"
openssl pkcs12 -export -inkey "$work/sign.key" -in "$work/sign.crt" -passout "file:$work/sign.pass" \
  -out "$work/sign.pfx" >/dev/null 2>&1 || fail "making a test .pfx"
PELORIN_SIGN_PKCS12=$work/sign.pfx PELORIN_SIGN_PASS_FILE=$work/sign.pass \
  "$root/scripts/package" --build "$work/build-a" --out "$work/signed-pfx" >"$work/sign-pfx.log" 2>&1 ||
  { cat "$work/sign-pfx.log"; fail "signed package (.pfx)"; }
/usr/bin/python3 -m zipfile -e "$work/signed-pfx/$name.zip" "$work/signed-pfx/unpacked"
osslsigncode verify -CAfile "$work/sign.crt" -in "$work/signed-pfx/unpacked/$name/InstallerCmd.exe" >/dev/null 2>&1 ||
  fail "InstallerCmd.exe signed with the .pfx does not verify"
cmp "$work/signed-pfx/$name.zip" "$work/signed-a/$name.zip" || fail "the .pfx and the certificate with its key signed differently"

pelorin_wine_prefix "$build" package-signed
cp -r "$work/signed/$name" "$WINEPREFIX/drive_c/"
cmd --version | grep -q "$version" || fail "the signed InstallerCmd.exe does not run"
window_shows || fail "the signed Installer.exe showed no window"
echo "package: $name.zip reproducible, exactly the release's files, SHA256SUMS verified, installs on the demo machine, window shown; signed exes verify and run"
