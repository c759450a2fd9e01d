#!/usr/bin/env bash
# Creates (or reuses) the Python virtual environment that generated packages
# are tested with, from testenv/requirements.txt, in .cache/venv; prints the
# path of its python.  Reinstalls when the requirements file changes.
set -euo pipefail
cd "$(dirname "$0")/.."
venv=.cache/venv
stamp=$venv/.requirements
if [[ ! -x $venv/bin/python ]] || ! cmp -s testenv/requirements.txt "$stamp"; then
  python3 -m venv --clear "$venv" >&2
  "$venv/bin/pip" install --quiet --disable-pip-version-check -r testenv/requirements.txt >&2
  cp testenv/requirements.txt "$stamp"
fi
echo "$(pwd)/$venv/bin/python"
