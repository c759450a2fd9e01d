#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: an optimised build
# with its unit tests and a sweep of `check` over the whole real-document
# corpus, then a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer running the unit tests and a sample sweep.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# The TypeScript toolchain that generated packages are compiled and run with.
export QUILLMERE_NODE_MODULES="$(scripts/node-env.sh)"

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_TESTS=ON
ctest --test-dir build --output-on-failure -j "$jobs"
QUILLMERE_BIN=build/app/quillmere scripts/sweep-corpus.sh all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON -DQUILLMERE_TESTS=ON
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# Debug sanitizer builds are several times slower: allow more per document.
QUILLMERE_BIN=build-asan/app/quillmere SWEEP_TIMEOUT=60 scripts/sweep-corpus.sh sample
