#!/usr/bin/env bash
# Generates the package of a fixture spec and proves it under the real tools:
# it imports under `python -W error`, its own self-tests and our tests pass
# with warnings as errors, and pyright (strict, but for the client's
# protected method the API classes call) reports nothing; with
# `standard-pyright`, pyright's standard mode, for packages whose
# discriminator's dict lookup strict mode calls partially unknown.
# Usage: run.sh <generator> <spec> <package-name> <scratch-dir> [tests-dir [no-pyright|standard-pyright]]
# Needs QUILLMERE_PYTHON and QUILLMERE_NODE_MODULES (scripts/python-env.sh,
# scripts/node-env.sh); exits 77 (skipped) without them, except under CI=true.
set -euo pipefail
generator=$1 spec=$2 package=$3 scratch=$4 tests=${5:-} pyright=${6:-pyright}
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
"$generator" "$spec" "$scratch/package" "$package"
# testing/python holds the helpers the tests share (a server on 127.0.0.1).
shared=$(cd "$(dirname "$0")/../../../testing/python" && pwd)
export PYTHONPATH="$scratch/package:$shared" PYTHONDONTWRITEBYTECODE=1
cd "$scratch/package"
"$QUILLMERE_PYTHON" -W error -c "import $package"
"$QUILLMERE_PYTHON" -W error -m pytest -q -p no:cacheprovider tests
if [[ -n $tests ]]; then
  cp -r "$tests" "$scratch/tests"
  rm -f "$scratch/tests/run.sh"
  (cd "$scratch" && "$QUILLMERE_PYTHON" -W error -m pytest -q -p no:cacheprovider tests)
fi
[[ $pyright == no-pyright ]] && exit 0
if [[ $pyright == standard-pyright ]]; then
  printf '{"typeCheckingMode": "standard"}\n' > pyrightconfig.json
else
  printf '{"typeCheckingMode": "strict", "reportPrivateUsage": false}\n' > pyrightconfig.json
fi
"$QUILLMERE_NODE_MODULES/.bin/pyright" --pythonpath "$QUILLMERE_PYTHON" "$package"
