#!/usr/bin/env bash
# The program as a user gets it: installed (by `cmake --install` or from the Debian
# package) into a temporary root, started through its launcher with a fresh HOME.
#   check_install.sh <build-dir> install|package
set -euo pipefail
build=$(cd "$1" && pwd)
mode=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root="$tmp/root"

fail() { echo "FAIL: $*" >&2; exit 1; }

case "$mode" in
  install)
    # Stripped, as a package ships it: debug information names the build folder.
    DESTDIR="$root" cmake --install "$build" --prefix /usr --strip > "$tmp/install.log"
    ;;
  package)
    (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" > "$tmp/cpack.log") \
      || { cat "$tmp/cpack.log"; fail "cpack"; }
    deb=$(ls "$tmp"/pkg/*.deb)
    dpkg-deb --field "$deb" Depends | grep -q "libqt6core6" || fail "Depends lacks the Qt libraries: $(dpkg-deb --field "$deb" Depends)"
    dpkg-deb --field "$deb" Description | grep -q "dialout" || fail "the description does not explain the dialout group"
    dpkg -x "$deb" "$root"
    if command -v lintian > /dev/null; then
      lintian --fail-on error --suppress-tags-from-file "$(dirname "$0")/lintian-accepted" "$deb"
    fi
    ;;
  *) fail "mode: install or package" ;;
esac

usr="$root/usr"
for f in bin/rt519 bin/rt519-emu bin/rt519-mkdb bin/rt519-start libexec/rt519/rt519-mdbread libexec/rt519/rt519-prepare \
         share/rt519/schema.sql \
         share/applications/org.rt519.Companion.desktop share/metainfo/org.rt519.Companion.metainfo.xml \
         share/icons/hicolor/scalable/apps/rt519.svg share/icons/hicolor/48x48/apps/rt519.png; do
  [ -e "$usr/$f" ] || fail "$f is not installed"
done
for d in help Report_Rus Report_Eng; do [ -d "$usr/share/rt519/$d" ] || fail "share/rt519/$d is not installed"; done
if grep -rl --binary-files=text "$build" "$usr/bin" "$usr/libexec" > /dev/null; then fail "a binary holds the build folder's path"; fi
# The program finds its Access reader at ../libexec/rt519/ from its own bin/; it must run there.
"$usr/libexec/rt519/rt519-mdbread" list "$(dirname "$0")/../../fuzz/mdb/corpus/meters.mdb" > "$tmp/mdb.out" \
  || fail "the installed Access reader cannot read an Access file"
[ -s "$tmp/mdb.out" ] || fail "the installed Access reader answered nothing"
desktop-file-validate "$usr/share/applications/org.rt519.Companion.desktop"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/org.rt519.Companion.metainfo.xml" > "$tmp/appstream.log" \
  || { cat "$tmp/appstream.log"; fail "appstream metadata"; }

# Starts the launcher with a fresh HOME, waits until the program runs in its work
# folder, then asks it to stop as a logout would, and expects a clean exit.
home="$tmp/home"
mkdir -p "$home"
work="$home/RT519"
# True once the process catches SIGTERM (bit 15 of SigCgt in /proc/PID/status).
terminates_gracefully() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}
run_once() {
  HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
    "$usr/bin/rt519-start" > "$tmp/run.log" 2>&1 &
  local pid=$! cwd=""
  for _ in $(seq 100); do
    cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null || true)
    [ "$cwd" = "$work" ] && grep -q "rt519$" "/proc/$pid/cmdline" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/run.log"; fail "the program ended by itself"; }
    sleep 0.1
  done
  [ "$cwd" = "$work" ] || fail "the program does not run in $work (it runs in '$cwd')"
  # A TERM that comes before the program has set its handler ends it the default way
  # (exit 143); on a loaded machine start-up can take seconds, so wait for the handler.
  for _ in $(seq 300); do
    terminates_gracefully "$pid" && break
    sleep 0.1
  done
  terminates_gracefully "$pid" || fail "the program has not taken SIGTERM in hand after 30 s"
  kill -TERM "$pid"
  local code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || { cat "$tmp/run.log"; fail "exit code $code after SIGTERM"; }
}

run_once
[ -f "$work/EnergyDB.mdb" ] || fail "no database in the work folder"
"$usr/bin/rt519-mkdb" --check "$work/EnergyDB.mdb" || fail "the new database fails the schema check"
for item in Eng.lng help Report_Rus Report_Eng; do
  [ -e "$usr/share/rt519/$item" ] && { [ -e "$work/$item" ] || fail "$item was not copied"; }
done

(cd "$work" && sha256sum --quiet -c .rt519-shipped) || fail "the record of the shipped files does not match them"

# The user's copies survive a second start.
printf '[Mine]\r\nKey=kept\r\n' >> "$work/Eng.lng"
lng_before=$(sha1sum < "$work/Eng.lng")
sqlite3 "$work/EnergyDB.mdb" "INSERT INTO TTip (PTipCH) VALUES ('kept')"
run_once
[ "$(sha1sum < "$work/Eng.lng")" = "$lng_before" ] || fail "the edited Eng.lng was overwritten"
kept=$(sqlite3 "$work/EnergyDB.mdb" "SELECT count(*) FROM TTip WHERE PTipCH='kept'")
[ "$kept" = "1" ] || fail "the existing database was replaced"
# An upgrade over an older release's work folder: its Eng.lng lacks a key and holds a
# text the user translated (CP1251, CRLF); one help page is the older release's, another
# the user edited.
lng_old="$tmp/Eng.lng.old"
LC_ALL=C sed -e $'/^Table=Table\r$/d' -e $'0,/^Form_Caption=.*\r$/s//Form_Caption=\317\356\342\345\360\352\340\r/' \
  "$work/Eng.lng" > "$lng_old"
cp "$lng_old" "$work/Eng.lng"
mapfile -t pages < <(cd "$work" && find help -name '*.html' | sort | head -2)
echo "older release" > "$work/${pages[0]}"
old_sum=$(sha256sum < "$work/${pages[0]}" | cut -d' ' -f1)
sed -i "s|^[0-9a-f]*  ${pages[0]}\$|$old_sum  ${pages[0]}|" "$work/.rt519-shipped"
echo "<p>mine</p>" >> "$work/${pages[1]}"
edited=$(sha1sum < "$work/${pages[1]}")
run_once
LC_ALL=C grep -av $'^Table=Table\r$' "$work/Eng.lng" | cmp -s - "$lng_old" || fail "the upgrade changed the user's Eng.lng beyond adding keys"
LC_ALL=C grep -aq $'^Table=Table\r$' "$work/Eng.lng" || fail "the upgrade did not add the new key to Eng.lng"
cmp -s "$work/${pages[0]}" "$usr/share/rt519/${pages[0]}" || fail "the unedited ${pages[0]} did not follow the release"
[ "$(sha1sum < "$work/${pages[1]}")" = "$edited" ] || fail "the edited ${pages[1]} was overwritten"
echo "installed program ($mode) starts, prepares $work, stops cleanly and keeps the user's files"
