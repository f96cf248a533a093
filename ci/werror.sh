#!/usr/bin/env bash
# CI: the whole tree, tests included, builds without a single warning: the
# werror preset is the default build with every warning of the project's
# (-Wall -Wextra -Wshadow) an error. Only built: the default build's ctest
# has run the same tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash ci/install_packages.sh
cmake --preset werror
cmake --build --preset werror
