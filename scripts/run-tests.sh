#!/usr/bin/env bash
# Builds every test program in the release and the sanitize builds, warnings
# as errors, and runs all tests in both. Fails when a test fails or none ran.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-packages.sh

jobs="$(nproc)"
for preset in release sanitize; do
  echo "=== $preset build"
  cmake --preset "$preset" -DSINUVANE_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
