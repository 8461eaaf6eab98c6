#!/usr/bin/env bash
# Installs the Debian packages that the named purposes need, when they are missing:
#   run      build Vorlix and start it
#   test     build with the tests and benchmarks, and run the tests
#   package  build the Debian package
# As root it installs them with apt-get; otherwise it names them and fails.
set -euo pipefail

# Compiler, CMake and the libraries (ICU; libarchive, zlib, poppler's C++ library, expat and libgsf,
# for old Office files, for the text inside documents and archives); rsvg-convert renders the
# icons at build time.
BUILD=(cmake g++ ninja-build pkg-config qt6-base-dev libicu-dev libarchive-dev libpoppler-cpp-dev libexpat1-dev libgsf-1-dev zlib1g-dev librsvg2-bin)
# Qt's own texts in German (edit menus, dialog buttons).
RUN=(qt6-translations-l10n)
# GoogleTest and Google Benchmark; the checks of the installed files (manual pages,
# desktop entry, AppStream data, the type of saved searches) and lintian on the package
# made of the tested build;
# a bus daemon for the file manager that does not answer; 7z makes the encrypted archives of
# the document tests, zstd the one whose window is over libarchive's limit.
TEST=(libgtest-dev libbenchmark-dev groff-base desktop-file-utils appstream shared-mime-info lintian dbus-daemon unicode-data p7zip-full zstd python3-docx python3-openpyxl python3-odf)
# dpkg-shlibdeps and dpkg-buildflags for CPack's package and its hardening flags.
PACKAGE=(dpkg-dev file)

wanted=()
for purpose in "$@"; do
    case "$purpose" in
        run) wanted+=("${BUILD[@]}" "${RUN[@]}") ;;
        test) wanted+=("${BUILD[@]}" "${RUN[@]}" "${TEST[@]}" "${PACKAGE[@]}") ;;
        package) wanted+=("${BUILD[@]}" "${PACKAGE[@]}") ;;
        *) echo "deps.sh: unbekannter Zweck: $purpose (run, test oder package)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Each package once, in the order first named.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')
if [ ${#missing[@]} -eq 0 ]; then
    echo "== Pakete: alle vorhanden ($*)"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "Bitte zuerst installieren (als root): apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "== Paketlisten holen (apt-get update)"
apt-get update
echo "== ${#missing[@]} Pakete installieren: ${missing[*]}"
apt-get install -y --no-install-recommends "${missing[@]}"
