#!/usr/bin/env bash
# Generates the runtime fixture package and runs its generated self-tests
# and the runtime tests against it with the Python of $QUILLMERE_PYTHON
# (scripts/python-env.sh prints it).
# Usage: run.sh <generator> <spec> <scratch-dir>
# Exits 77 (skipped) when no Python is configured, except under CI=true,
# where the tests must run.
set -euo pipefail
generator=$1 spec=$2 scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${QUILLMERE_PYTHON:-} ]]; then
  if [[ ${CI:-} == true ]]; then
    echo "QUILLMERE_PYTHON is not set (export QUILLMERE_PYTHON=\$(scripts/python-env.sh))" >&2
    exit 1
  fi
  echo "QUILLMERE_PYTHON is not set: skipping the runtime tests" >&2
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
"$generator" "$spec" "$scratch/package" runtime_client
# The tests live outside the package tree; pytest imports them with their
# directory as rootdir and finds the package through PYTHONPATH.
cp -r "$here" "$scratch/tests"
rm -f "$scratch/tests/run.sh"
# testing/python holds the helpers the tests share (a server on 127.0.0.1).
shared=$(cd "$(dirname "$0")/../../../testing/python" && pwd)
export PYTHONPATH="$scratch/package:$shared" PYTHONDONTWRITEBYTECODE=1
# The package's own generated self-tests, then ours.
(cd "$scratch/package" && "$QUILLMERE_PYTHON" -m pytest -q -p no:cacheprovider tests)
cd "$scratch"
"$QUILLMERE_PYTHON" -m pytest -q -p no:cacheprovider tests
