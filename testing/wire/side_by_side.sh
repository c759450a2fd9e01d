#!/usr/bin/env bash
# Both clients generated from spec.yaml make every call of calls.json
# against one recording server on 127.0.0.1, the Python client first, then
# the TypeScript client (from plain JavaScript); their requests must be the
# same bytes (side_by_side.py says which headers belong to the HTTP library
# rather than to the call), and a call the table refuses must be refused by
# both with nothing sent.
# Usage: side_by_side.sh <quillmere> <scratch-dir>
# Exits 77 (skipped) when no toolchain is configured, except under CI=true.
set -euo pipefail
bin=$1 scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${QUILLMERE_PYTHON:-} || -z ${QUILLMERE_NODE_MODULES:-} ]]; then
  if [[ ${CI:-} == true ]]; then
    echo "QUILLMERE_PYTHON and QUILLMERE_NODE_MODULES must be set" >&2
    exit 1
  fi
  echo "QUILLMERE_PYTHON or QUILLMERE_NODE_MODULES is not set: skipping" >&2
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
"$bin" python --input "$here/spec.yaml" --output py --package-name wire_client >/dev/null
"$bin" typescript --input "$here/spec.yaml" --output ts --package-name wire-client >/dev/null
ln -s "$QUILLMERE_NODE_MODULES" node_modules
printf '{"type": "module"}\n' >package.json
node_modules/.bin/tsc -p ts --rootDir ts --outDir dist
PYTHONPATH="$scratch/py:$here/../python" PYTHONDONTWRITEBYTECODE=1 \
  "$QUILLMERE_PYTHON" "$here/side_by_side.py" "$here/calls.json" "$here/driver.mjs" "$scratch/dist/src/index.js"
