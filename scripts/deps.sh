#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing;
# arguments name further packages (scripts/package.sh adds its tools).
set -euo pipefail
PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-translations-l10n xvfb xauth libicu-dev
          libgtest-dev libbenchmark-dev
          librsvg2-bin groff-base desktop-file-utils appstream "$@")
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Bitte zuerst installieren (als root): apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
