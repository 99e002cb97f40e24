#!/usr/bin/env bash
# Builds what needs no toolkit (the core, the user interface's logic, the
# platform interfaces) in a tree configured without Qt, and runs its tests:
# a second front end links exactly this.
set -euo pipefail
source_dir=$1
build_dir=$2
jobs=${3:-2}

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRELBAY_QT=OFF -DKESTRELBAY_BENCH=OFF -DKESTRELBAY_WERROR=ON >"$build_dir.configure.log" 2>&1 ||
  { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" -j "$jobs"
# Nothing of Qt may have found its way into the build.
if grep -il 'qt6\|libQt' "$build_dir/build.ninja" >/dev/null; then
  echo "no_toolkit_build: the build without Qt names Qt:" >&2
  grep -io '[^ ]*\(qt6\|libQt\)[^ ]*' "$build_dir/build.ninja" | sort -u | head >&2
  exit 1
fi
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"
