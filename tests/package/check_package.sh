#!/bin/sh
# The Debian package of this build tree: built with cpack, unpacked with
# dpkg -x into a fresh root, its files and metadata checked (desktop-file-validate,
# appstreamcli validate), and the installed program started offscreen with a
# fresh home folder: the launcher creates the user's catalogue and the main
# window is shown (ZELMORA_SAIR_APOS_MOSTRAR makes it quit after its first paint).
# Usage: check_package.sh BUILD_DIR CPACK VERSION
set -eu
build=$1
cpack=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FALHA: $*" >&2; exit 1; }

echo "== cpack -G DEB"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/pkg" -name 'zelmora_*.deb' | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no .deb"; }
dpkg-deb -I "$deb" control

echo "== dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | tr ',' '\n' | grep -- '-dev\b' && fail "a development package in Depends: $depends"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libsqlcipher0 libarchive13 libqt6svg6 qt6-translations-l10n; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$p\b" || fail "$p missing from Depends: $depends"
done

echo "== files"
root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/zelmora usr/bin/zelmora-criar-banco usr/libexec/zelmora/zelmora; do
  [ -x "$root/$f" ] || fail "$f missing or not executable"
done
app=br.com.zelmora.Zelmora
for f in usr/share/zelmora/fundo.gif usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/zelmora.svg \
         usr/share/man/man1/zelmora.1.gz usr/share/man/man1/zelmora-criar-banco.1.gz; do
  [ -s "$root/$f" ] || fail "$f missing"
done
for s in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${s}x${s}/apps/zelmora.png
  file "$png" | grep -q "PNG image data, $s x $s," || fail "icon ${s}x${s}: $(file "$png")"
done
gzip -t "$root"/usr/share/man/man1/*.gz
zcat "$root/usr/share/man/man1/zelmora.1.gz" | grep -q '^\.SH OPÇÕES' || fail "man page zelmora.1"

echo "== desktop entry and AppStream metadata"
desktop=$root/usr/share/applications/$app.desktop
desktop-file-validate "$desktop"
grep -qx 'Name=Zelmora' "$desktop" || fail "Name"
grep -qx 'Categories=Office;Database;' "$desktop" || fail "Categories"
grep -q '^Comment=Catálogo de ' "$desktop" || fail "Comment"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml"

# A clean environment: a fresh home, no XDG folders, no language.
run() {
  home=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    ${LD_LIBRARY_PATH:+LD_LIBRARY_PATH="$LD_LIBRARY_PATH"} "$@"
}

echo "== --help and --version"
mkdir "$work/home-ajuda"
help=$(run "$work/home-ajuda" "$root/usr/bin/zelmora" --help)
echo "$help" | head -n 3
echo "$help" | grep -q '^Uso: zelmora \[opções\]' || fail "--help: $help"
echo "$help" | grep -qx "Catálogo em uso: $work/home-ajuda/.local/share/Zelmora_CD_DVD/dados.mde" || fail "--help: $help"
[ "$(run "$work/home-ajuda" "$root/usr/bin/zelmora" --version)" = "Zelmora $version" ] || fail "--version"
[ ! -e "$work/home-ajuda/.local/share/Zelmora_CD_DVD" ] || fail "--help created the catalogue"

echo "== first start from the desktop menu's command"
home=$work/home
mkdir "$home"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = zelmora ] || fail "Exec=$exec_line"
out=$(run "$home" env ZELMORA_SAIR_APOS_MOSTRAR=1 timeout 120 "$root/usr/bin/zelmora")
echo "$out"
catalogue=$home/.local/share/Zelmora_CD_DVD/dados.mde
echo "$out" | grep -qx 'janela: 123 - Zelmora de CD/DVD/VHS e livro - Versão pessoal' || fail "main window"
echo "$out" | grep -qx 'visivel: 1' || fail "main window not shown"
echo "$out" | grep -qx "banco: $catalogue" || fail "catalogue in use"
[ -s "$catalogue" ] || fail "no catalogue at $catalogue"
[ ! -e "$root/usr/libexec/zelmora/dados.mde" ] && [ ! -e "$root/usr/bin/dados.mde" ] || fail "written into the program's folder"
# It is a real, empty catalogue: zelmora-criar-banco refuses to replace it.
if run "$home" "$root/usr/bin/zelmora-criar-banco" >/dev/null 2>&1; then fail "the catalogue was not a file"; fi

echo "== second start keeps the catalogue"
before=$(stat -c '%i %s %Y' "$catalogue")
out=$(run "$home" env ZELMORA_SAIR_APOS_MOSTRAR=1 timeout 120 "$root/usr/bin/zelmora")
echo "$out" | grep -qx "banco: $catalogue" || fail "second start: $out"
[ "$(stat -c '%i %s %Y' "$catalogue")" = "$before" ] || fail "the catalogue was replaced"
echo "pacote ok: $(basename "$deb")"
