#!/usr/bin/env bash
# Builds what needs no toolkit (the core, the user interface's logic, the
# platform interfaces) in a tree configured without Qt, checks that none of
# it calls Qt or ICU, and runs its tests: a second front end links exactly this.
set -euo pipefail
source_dir=$1
build_dir=$2
jobs=${3:-2}

# Their sources include only the C++ library's headers and each other's: no
# system header (POSIX's, a toolkit's, ICU's) that another platform lacks.
if grep -nE '^#include <([^>]*\.h|Q[A-Za-z]*|unicode/[^>]*)>' "$source_dir"/src/core/* "$source_dir"/src/ui/* "$source_dir"/src/watch/* \
  "$source_dir"/src/platform/*.h "$source_dir"/src/platform/*.cpp >&2; then
  echo "no_toolkit_build: the core, the layer or the platform interfaces include a system header (above)" >&2
  exit 1
fi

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
# Nor does the code of these libraries call ICU or Qt, whatever their tests link.
for library in core/libkestrelbay_core.a ui/libkestrelbay_ui.a platform/libkestrelbay_platform.a; do
  undefined=$(nm -u --demangle "$build_dir/src/$library") || exit 1
  if grep -E 'icu_[0-9]+::|\bQ[A-Z][A-Za-z]*::' <<<"$undefined" >&2; then
    echo "no_toolkit_build: $library calls ICU or Qt (above)" >&2
    exit 1
  fi
done
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"
