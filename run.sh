#!/usr/bin/env bash
# Installs what is missing, builds and runs the player. Arguments go to the player.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
mirel_install_missing_packages
mirel_build_env
mirel_build_preset default --target MirelPlayer
exec "$MIREL_ROOT/build/default/MirelPlayer" "$@"
