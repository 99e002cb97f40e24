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

# scripts/windows: the cross compiler and its resource compiler, GoogleTest's
# sources (Debian packages it built only for this machine), librsvg, which
# draws each of the icon's sizes from its SVG, and ImageMagick, which packs
# them into the .ico.
WINDOWS_BUILD_PACKAGES=(
  cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  googletest imagemagick librsvg2-bin python3
)
# Wine runs the tests, on a private X display with a window manager.
WINDOWS_TEST_PACKAGES=(wine wine64 xvfb xauth openbox xdotool x11-utils)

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
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      {
        echo "Installing them needs root, and this user is not root and there is no sudo here."
        echo "Run this again as root, or have root install them first:"
        echo "  apt-get install --no-install-recommends ${missing[*]}"
      } >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "apt: updating the package lists"
  apt_get_waiting "${sudo[@]}" -- update -qq || return 1
  apt_get_waiting "${sudo[@]}" -- install -y -q -o APT::Status-Fd=1 --no-install-recommends "${missing[@]}"
}

# Seconds an install waits for another package manager (at first boot the
# automatic updates often hold its lock) before giving up.
APT_LOCK_WAIT=${KESTRELBAY_APT_LOCK_WAIT:-600}

# apt-get [sudo...] -- ARGS: waits for the dpkg and apt lists locks instead of
# failing at once, and says so. DPkg::Lock::Timeout covers only the dpkg lock,
# and `apt-get update` fails at once on the lists lock, so a lock failure is
# also retried here until the deadline. Its standard output goes through
# apt_progress; when it fails, all that apt printed is shown.
apt_get_waiting() {
  local prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  local deadline=$((SECONDS + APT_LOCK_WAIT)) lock_timeout=0 errors output status
  errors=$(mktemp)
  output=$(mktemp)
  while :; do
    # sudo resets the environment, so the variables go through env; apt speaks
    # English so that its lock message and its lines on sizes can be recognised.
    "${prefix[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
      apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@" 2>"$errors" | apt_progress "$output"
    status=${PIPESTATUS[0]}
    if [ $status -eq 0 ] || ! grep -q "Could not get lock" "$errors" || [ $SECONDS -ge $deadline ]; then
      if [ $status -ne 0 ]; then
        # The reasons are often on standard output (unmet dependencies), the verdict on standard error.
        echo "apt-get $* failed (status $status); apt said:" >&2
        grep -v '^\(dl\|pm\)status:' "$output" >&2
      fi
      cat "$errors" >&2
      rm -f "$errors" "$output"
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

# apt_progress LOG: keeps apt-get's standard output (with APT::Status-Fd=1, its
# status lines among the rest) in LOG, and shows of it what an install costs,
# in apt's own lines (how many packages, "Need to get", "After this
# operation", "Fetched"), and how far it is: on a terminal one updating line,
# in a log (CI's) a line at each quarter of the download and of the setup.
apt_progress() {
  local log=$1 line tty=false onscreen=false
  local packages=0 set_up=0 quarter shown_download=-1 shown_setup=-1 progress
  [ -t 1 ] && tty=true
  : >"$log"
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    progress=
    case "$line" in
      dlstatus:*)
        # Until apt has said what it installs, its status lines are the lists it reads.
        [[ $packages -gt 0 && $line =~ ^dlstatus:[0-9]+:([0-9]+)[.0-9]*:(Retrieving\ )?(.*)$ ]] || continue
        quarter=$((BASH_REMATCH[1] / 25))
        if $tty || [ $quarter -gt $shown_download ]; then
          shown_download=$quarter
          progress="apt: downloading, ${BASH_REMATCH[1]}% (${BASH_REMATCH[3]})"
        fi
        ;;
      pmstatus:*)
        # A package name may hold a colon (libc6:amd64); the percentage never does.
        [[ $line =~ :[0-9.]+:Installed\  ]] || continue
        set_up=$((set_up + 1))
        quarter=$((packages > 0 ? set_up * 4 / packages : 4))
        if $tty || [ $quarter -gt $shown_setup ] || [ $set_up -eq $packages ]; then
          shown_setup=$quarter
          progress="apt: set up $set_up of $packages packages"
        fi
        ;;
      pmerror:*)
        $tty && $onscreen && printf '\r\033[K'
        echo "apt: dpkg: ${line#pmerror:}"
        onscreen=false
        continue
        ;;
      [0-9]*" upgraded, "*" newly installed"* | "Need to get "* | "After this operation"* | "Fetched "*)
        if [[ $line =~ ^([0-9]+)\ upgraded,\ ([0-9]+)\ newly ]]; then
          packages=$((BASH_REMATCH[1] + BASH_REMATCH[2]))
        fi
        $tty && $onscreen && printf '\r\033[K'
        echo "apt: $line"
        onscreen=false
        continue
        ;;
    esac
    [ -n "$progress" ] || continue
    if $tty; then
      printf '\r\033[K%s' "$progress"
      onscreen=true
    else
      echo "$progress"
    fi
  done
  $onscreen && echo
  return 0
}

# build_preset PRESET [TARGET...]: configures and builds the preset, or only
# the targets named (scripts/run needs the application, not the test suite),
# and says so in a few lines: what configure prints goes to a log shown only
# when it fails, and the build's step lines become progress (build_progress);
# what a step prints itself (ninja's FAILED: block with the compiler's
# messages, a warning) comes through as it is.
build_preset() {
  local preset=$1 log status started=$SECONDS targets=()
  shift
  [ $# -eq 0 ] || targets=(--target "$@")
  log=$(mktemp) || return 1
  echo "Configuring (CMake preset $preset)"
  cmake --preset "$preset" >"$log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "Configuring failed (status $status); cmake --preset $preset said:" >&2
    cat "$log" >&2
    rm -f "$log"
    return $status
  fi
  rm -f "$log"
  echo "Building ${*:-everything} (preset $preset)"
  # Ninja's own format for the step lines, whatever the caller's NINJA_STATUS.
  NINJA_STATUS="[%f/%t] " cmake --build --preset "$preset" "${targets[@]}" 2>&1 | build_progress
  status=${PIPESTATUS[0]}
  if [ $status -ne 0 ]; then
    echo "Building failed (status $status) after $((SECONDS - started)) s; the failing step's output is above." >&2
    return $status
  fi
  echo "Built in $((SECONDS - started)) s"
}

# Reads ninja's output (not a terminal's, so one "[n/N] step" line per step)
# and shows its progress: on a terminal one updating line, in a log (CI's) the
# step at each tenth of the build and the last one. Every other line is what a
# step printed, shown whole, after the step line before it.
build_progress() {
  local line width=0 tty=false onscreen=false tenth shown=-1 last= last_shown=true
  if [ -t 1 ]; then
    tty=true
    width=$(tput cols 2>/dev/null || echo 80)
  fi
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      if $tty; then
        printf '\r\033[K%s' "${line:0:$((width - 1))}"
        onscreen=true
        continue
      fi
      tenth=$((BASH_REMATCH[1] * 10 / BASH_REMATCH[2]))
      last=$line last_shown=false
      if [ $tenth -gt $shown ] || [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ]; then
        shown=$tenth
        echo "$line"
        last_shown=true
      fi
      continue
    fi
    if $tty; then
      $onscreen && echo
      onscreen=false
    elif ! $last_shown; then
      echo "$last"
      last_shown=true
    fi
    printf '%s\n' "$line"
  done
  if $onscreen; then
    echo
  elif ! $last_shown; then
    echo "$last"
  fi
  return 0
}
