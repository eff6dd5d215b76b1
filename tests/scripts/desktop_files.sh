#!/bin/bash
# The desktop entry, the AppStream metainfo and the manual pages are valid: desktop-file-validate
# and appstreamcli validate --no-net report nothing, the entry and the metainfo name each other
# and the icon, and every manual page is set by man without a warning. Run by ctest with:
# hexafala's path, the source folder, the build folder.
set -euo pipefail
src="$2"
fail() { echo "FAIL: $*"; exit 1; }
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
entry="$src/dist/org.hexafala.hexafala.desktop"
meta="$src/dist/org.hexafala.hexafala.metainfo.xml"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$meta" || fail "appstreamcli validate"
grep -qx 'Categories=Utility;Accessibility;' "$entry" || fail "the entry's categories"
grep -qx 'Terminal=false' "$entry" || fail "the entry runs in a terminal"
grep -qx 'Exec=hexafala-config' "$entry" || fail "no action for the settings program"
grep -q '^Name\[pt_BR\]=' "$entry" && grep -q '^Comment\[pt_BR\]=' "$entry" ||
  fail "no Portuguese name and comment"
grep -q '<launchable type="desktop-id">org.hexafala.hexafala.desktop</launchable>' "$meta" ||
  fail "the metainfo does not launch the entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$src/dist/$icon.svg" ] || fail "no icon $icon.svg"
grep -q '<svg' "$src/dist/$icon.svg" || fail "the icon is not SVG"
for page in "$src"/dist/man/*.1 "$src"/dist/man/pt_BR/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
# The pages of each program in both languages, with their exit codes and files.
for p in hexafala hexafala-leitor hexafala-config arauto-fala; do
  grep -q '^\.SH EXIT STATUS' "$src/dist/man/$p.1" || fail "$p.1 has no exit status"
  grep -q '^\.SH CÓDIGOS DE SAÍDA' "$src/dist/man/pt_BR/$p.1" || fail "pt_BR/$p.1 has no exit codes"
  grep -q 'Arauto.ini' "$src/dist/man/$p.1" || fail "$p.1 does not name the configuration"
done
echo "ok"
