# Shared by bench/window/run and bench/run: the kestrelbay binary of the
# baseline commit the events window bench measures beside this tree's
# (KESTRELBAY_WINDOW_BASELINE, by default the last one whose events window set
# its whole text on every tick).

WINDOW_BASELINE_REF=${KESTRELBAY_WINDOW_BASELINE:-40a78312803e3d8bf821fdfd65ca2d7725298ab9}
WINDOW_BASELINE_DIR=build-window-baseline
WINDOW_BASELINE_BINARY=$WINDOW_BASELINE_DIR/src/build/bin/kestrelbay

# Builds the baseline binary into $WINDOW_BASELINE_BINARY, from the checkout's
# root, with common.sh's build_preset. Its build lives inside the extracted
# sources, so those are extracted afresh only when the commit asked for is
# another one.
build_window_baseline() {
  local commit stamp=$WINDOW_BASELINE_DIR/commit
  commit=$(git rev-parse --verify "$WINDOW_BASELINE_REF^{commit}") || return 1
  if [ "$(cat "$stamp" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$WINDOW_BASELINE_DIR/src" "$stamp" && mkdir -p "$WINDOW_BASELINE_DIR/src" || return 1
    git archive "$commit" | tar -x -C "$WINDOW_BASELINE_DIR/src" || return 1
    echo "$commit" >"$stamp" || return 1
  fi
  (cd "$WINDOW_BASELINE_DIR/src" && build_preset default kestrelbay)
}
