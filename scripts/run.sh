#!/usr/bin/env bash
# Installs what Vistrel needs, builds it and starts the player.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
"$top/scripts/build.sh" build -DVISTREL_TESTS=OFF
exec "$top/build/bin/vistrel"
