#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARGS...]: runs a Windows program in the environment that
# scripts/wine-env.sh's wine_start prepared (scripts/test.sh and scripts/demo.sh do that).
set -euo pipefail
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run: no X server or Wine prefix; run through scripts/test.sh" >&2
  exit 1
fi
. "$(dirname "$0")/wine-paths.sh"
exec "$WINE" "$@"
