#!/usr/bin/env bash
# Installs what is needed, builds the generator and runs it on the bundled
# example: `check` prints the counts, `print-ir` the whole lowered model,
# `python` and `typescript` generate the two client packages under
# build/example/ (a rerun finds them unchanged).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_TESTS=OFF
./build/app/quillmere check --input examples/petshop.yaml
./build/app/quillmere print-ir --input examples/petshop.yaml
./build/app/quillmere python --input examples/petshop.yaml --output build/example/python
./build/app/quillmere typescript --input examples/petshop.yaml --output build/example/typescript
