# Shared by scripts/run and scripts/test: the Debian packages the project
# needs, and a quiet, idempotent way to install the missing ones.

. "$(dirname "${BASH_SOURCE[0]}")/debian_suites.sh"

# The row of the Debian these lists are for: the system's own, or the one
# scripts/debian builds a chroot of. A release newer than the table gets the
# newest row's package names.
debian_target_row() {
  local codename=${KESTRELBAY_DEBIAN_CODENAME:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}
  debian_suite_row codename "$codename" || echo "${DEBIAN_SUITES[${#DEBIAN_SUITES[@]} - 1]}"
}
read -r _ _ _ _ _ _ _ TRAY_PACKAGE TESTED_COMPOSITORS <<<"$(debian_target_row)"

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  # Qt's wayland platform plugin: our own windows are native in a Wayland session.
  qt6-wayland
  libicu-dev libglib2.0-dev libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-res0-dev
  # Wayland clients; wayland-scanner (libwayland-bin) turns protocol XML into code at build time.
  libwayland-dev libwayland-bin wayland-protocols
  # The default build also compiles the tests, the benchmarks and the demo's stand-in application.
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # cpack finds the package's dependencies with dpkg-shlibdeps.
  dpkg-dev
)
DEMO_PACKAGES=(
  xvfb xauth openbox xdotool x11-utils "$TRAY_PACKAGE" imagemagick
  fonts-noto-color-emoji fonts-dejavu-core
)
TEST_PACKAGES=(
  "${DEMO_PACKAGES[@]}" xclip desktop-file-utils appstream file
  # A private session bus and the tray watcher the D-Bus tests put on it.
  dbus python3-gi gir1.2-glib-2.0
  # Headless sway with Xwayland for the Wayland tests and benchmark; xhost lets root into sway's Xwayland.
  sway xwayland x11-xserver-utils
  # Headless KWin for the Plasma tests: its Xwayland, a session bus of their
  # own, and Qt's Wayland platform for the binary in that session.
  kwin-wayland xwayland dbus-daemon qt6-wayland
  # A headless GNOME Shell on private buses, driven with gdbus and gsettings;
  # Kestrelbay's own alerts there need Qt's Wayland platform.
  gnome-shell dbus-daemon libglib2.0-bin qt6-wayland
  # The extension's subscriber handling, run under the Shell's JavaScript engine.
  gjs
  # A Flatpak-like sandbox (bubblewrap) that the extension must refuse.
  bubblewrap
  # The save dialog through the test's own portal, for an export over the
  # D-Bus tray while a watch is lost.
  qt6-xdgdesktopportal-platformtheme
)
# The packages of each compositor a suite's row names. Mir runs on its virtual
# display platform, which renders with Mesa's EGL in software, with evdev
# input finding no devices.
declare -A COMPOSITOR_PACKAGE_SETS=(
  [labwc]="labwc"
  [mir]="mir-demos mir-platform-graphics-virtual mir-platform-rendering-egl-generic mir-platform-input-evdev10
         libegl-mesa0 libgl1-mesa-dri"
)
COMPOSITOR_PACKAGES=()
for compositor in ${TESTED_COMPOSITORS//,/ }; do
  # shellcheck disable=SC2206 # a set is a list of words
  [ "$compositor" = - ] || COMPOSITOR_PACKAGES+=(${COMPOSITOR_PACKAGE_SETS[$compositor]})
done
unset compositor
TEST_PACKAGES+=("${COMPOSITOR_PACKAGES[@]}")

# Every Python script runs under Debian's own interpreter (package python3):
# the tray watcher and the GNOME test need its GObject bindings (python3-gi),
# which a python3 found earlier on PATH (pyenv's, say) may lack.
PYTHON=/usr/bin/python3
# scripts/fuzz: libFuzzer comes with clang's runtime libraries.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# bench/soak: the X server's per-client resource counts.
SOAK_PACKAGES=(xrestop)

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing missing packages: ${missing[*]}"
  apt_get_waiting "${sudo[@]}" -- update -qq || return 1
  apt_get_waiting "${sudo[@]}" -- install -y -qq --no-install-recommends "${missing[@]}"
}

# Seconds an install waits for another package manager (at first boot the
# automatic updates often hold its lock) before giving up.
APT_LOCK_WAIT=${KESTRELBAY_APT_LOCK_WAIT:-600}

# apt-get [sudo...] -- ARGS: waits for the dpkg and apt lists locks instead of
# failing at once, and says so. DPkg::Lock::Timeout covers only the dpkg lock,
# and `apt-get update` fails at once on the lists lock, so a lock failure is
# also retried here until the deadline.
apt_get_waiting() {
  local prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  local deadline=$((SECONDS + APT_LOCK_WAIT)) lock_timeout=0 errors status
  errors=$(mktemp)
  while :; do
    # sudo resets the environment, so the variables go through env; apt speaks
    # English so that its lock message can be recognised.
    "${prefix[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
      apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@" >/dev/null 2>"$errors"
    status=$?
    if [ $status -eq 0 ] || ! grep -q "Could not get lock" "$errors" || [ $SECONDS -ge $deadline ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return $status
    fi
    if [ $lock_timeout -eq 0 ]; then
      echo "Waiting up to ${APT_LOCK_WAIT} s for another package manager to finish:" \
        "$(grep -m1 -o "Could not get lock.*" "$errors")" >&2
    fi
    lock_timeout=$((deadline - SECONDS))
    sleep 2
  done
}

# build_preset PRESET [TARGET...]: configures and builds the preset, or only
# the targets named (scripts/run needs the application, not the test suite).
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@"
  else
    cmake --build --preset "$preset"
  fi
}
