#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: an optimised build
# with its unit tests (generated packages run under the real Python and
# TypeScript toolchains), a sweep of `check` over the whole real-document
# corpus and a sample of that corpus generated and proven in both languages;
# then a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
# running the unit tests and a sample sweep.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The unit tests read large real documents from the sweep's corpus.
scripts/sweep-corpus.sh install
# Generated packages are tested under these: a virtualenv with pinned
# pydantic, httpx and pytest, and pinned typescript, zod and @types/node.
QUILLMERE_PYTHON=$(scripts/python-env.sh)
QUILLMERE_NODE_MODULES=$(scripts/node-env.sh)
export QUILLMERE_PYTHON QUILLMERE_NODE_MODULES
jobs=$(nproc)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_TESTS=ON
ctest --test-dir build --output-on-failure -j "$jobs"
QUILLMERE_BIN=build/app/quillmere scripts/sweep-corpus.sh all
QUILLMERE_BIN=build/app/quillmere scripts/sweep-generated.sh python sample
# Type-checking a package is the slow step: a smaller sample for TypeScript.
QUILLMERE_BIN=build/app/quillmere SWEEP_EVERY=25 SWEEP_LARGEST=5 scripts/sweep-generated.sh typescript sample

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON -DQUILLMERE_TESTS=ON
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# Debug sanitizer builds are several times slower: allow more per document.
QUILLMERE_BIN=build-asan/app/quillmere SWEEP_TIMEOUT=120 scripts/sweep-corpus.sh sample
