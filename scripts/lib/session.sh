# What scripts/run starts here: "kestrelbay" in a graphical session, X11 or
# Wayland (the application then finds out how to watch it, and what it ends
# with is the run's status), "demo" without one. A variable set to nothing
# counts as unset, as it does for Qt and the application.
run_choice() {
  if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
    echo kestrelbay
  else
    echo demo
  fi
}
