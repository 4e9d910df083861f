#!/usr/bin/env bash
# Installs what Zelmora needs to build and test on Debian 12 (sudo when not root).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev
          libsqlcipher-dev sqlcipher libgtest-dev poppler-utils fonts-liberation python3)
missing=()
# The desktop program and its package: Qt's own texts in Portuguese (qtbase_pt_BR.qm),
# rsvg-convert for the PNG icons, dpkg-shlibdeps for cpack -G DEB, the package test's validators.
packages+=(qt6-translations-l10n librsvg2-bin dpkg-dev file desktop-file-utils appstream)
# Disc images: libarchive reads them; the tests make them with xorriso; the benchmark lists them with bsdtar.
packages+=(libarchive-dev xorriso libarchive-tools)
# Archives inside a disc: the tests make zip, 7z (and tar.gz) archives with Debian's own tools.
packages+=(zip p7zip-full)
# Fallback fonts as on a desktop, for the lists' drawing test: CJK (Droid Sans Fallback, 1.8 MB) and
# colour emoji (Noto Color Emoji, 10 MB); a line drawn with them is higher than the list font's own.
packages+=(fonts-droid-fallback fonts-noto-color-emoji)
# Catalogues on a server: libpq (loaded when a server is first named) and PostgreSQL itself, whose
# throwaway cluster the tests start; postgresql-contrib brings pg_trgm; openssl makes the test cluster's
# certificates.
packages+=(libpq-dev postgresql postgresql-contrib openssl)
# The declarations of the cryptography library the catalogue's engine uses (loaded when a damaged first page is
# told from a wrong password).
packages+=(libssl-dev)
# A catalogue password remembered on this computer: the desktop's keyring through QtKeychain; the tests
# start a Secret Service of their own (dbus-run-session, gnome-keyring-daemon) when they can.
packages+=(qtkeychain-qt6-dev dbus-daemon gnome-keyring)
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
