#!/usr/bin/env bash
# CI: the whole tree, tests included, builds without a single warning under
# gcc and under clang: the werror preset is the default build with every
# warning of the project's (-Wall -Wextra -Wshadow) an error, and
# werror-clang the same under clang++. Only built: the default build's ctest
# has run the same tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash ci/install_packages.sh
for preset in werror werror-clang; do
  echo "==> $preset"
  cmake --preset $preset
  cmake --build --preset $preset
done
