#!/usr/bin/env bash
# Installs (or reuses) the TypeScript toolchain that generated packages are
# checked and tested with (typescript, zod, @types/node, pinned by
# testenv/node/package-lock.json) into .cache/node; prints its
# node_modules directory.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=.cache/node
stamp=$dir/.package-lock.json
if [[ ! -d $dir/node_modules ]] || ! cmp -s testenv/node/package-lock.json "$stamp"; then
  mkdir -p "$dir"
  cp testenv/node/package.json testenv/node/package-lock.json "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >&2)
  cp testenv/node/package-lock.json "$stamp"
fi
echo "$(pwd)/$dir/node_modules"
