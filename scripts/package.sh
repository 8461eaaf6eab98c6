#!/usr/bin/env bash
# Builds the Debian package build-pkg/vorlix_<version>_<arch>.deb: the optimised build
# the tests run on (RelWithDebInfo, Debian's hardening flags), without tests, packed by
# CPack with its debug information and the compiler's .comment stripped (programs and
# everything under lib/vorlix), and the dependencies dpkg-shlibdeps finds.
# Install it as root with: apt install ./build-pkg/vorlix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=build-pkg
bash scripts/build.sh package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF
echo "== Paket packen (cpack)"
cd build-pkg
rm -f vorlix_*.deb
cpack -G DEB
ls "$PWD"/vorlix_*.deb
