#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the tool.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
echo "Built into build/release. The converter itself comes with a later change."
