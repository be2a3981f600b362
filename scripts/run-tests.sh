#!/usr/bin/env bash
# Builds every test program in the release and the sanitize builds, warnings
# as errors, and runs all tests in both; then the Windows build (mingw-w64)
# with its tests under Wine, in a Wine prefix of a temporary folder; then
# every fuzz target for SINUVANE_FUZZ_SECONDS seconds (60 unless set; 0
# skips them). Fails when a test fails or none ran, and on any fuzz finding.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-packages.sh scripts/debian-packages.txt scripts/debian-test-packages.txt

jobs="$(nproc)"
for preset in release sanitize; do
  echo "=== $preset build"
  cmake --preset "$preset" -DSINUVANE_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

echo "=== windows build"
cmake --preset windows -DSINUVANE_WERROR=ON >/dev/null
cmake --build --preset windows -j "$jobs"
echo "=== windows tests, under Wine"
wine_folder="$(mktemp -d)"
export WINEPREFIX="$wine_folder/prefix"
end_wine() {
  wineserver -k 2>/dev/null || true
  rm -rf "$wine_folder"
}
trap end_wine EXIT
# Wine draws the window tests' windows on a virtual display; every Wine
# program of the run shares it, as they share the prefix.
xvfb-run -a -s '-screen 0 1024x768x24' ctest --preset windows -j "$jobs"
end_wine
trap - EXIT

fuzz_seconds="${SINUVANE_FUZZ_SECONDS:-60}"
if [[ "$fuzz_seconds" != 0 ]]; then
  echo "=== fuzz targets, $fuzz_seconds s each"
  fuzz/run "$fuzz_seconds"
fi
