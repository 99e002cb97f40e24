# Shared by scripts/run and scripts/test: the Debian packages the project
# needs, and a quiet, idempotent way to install the missing ones.

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libicu-dev libglib2.0-dev libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev
  # Wayland clients; wayland-scanner (libwayland-bin) turns protocol XML into code at build time.
  libwayland-dev libwayland-bin wayland-protocols
  # The default build also compiles the tests, the benchmarks and the demo's stand-in application.
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # cpack finds the package's dependencies with dpkg-shlibdeps.
  dpkg-dev
)
DEMO_PACKAGES=(
  xvfb xauth openbox xdotool x11-utils trayer imagemagick
  fonts-noto-color-emoji fonts-dejavu-core
)
TEST_PACKAGES=(
  "${DEMO_PACKAGES[@]}" xclip desktop-file-utils appstream file
  # A headless GNOME Shell on private buses, driven with gdbus and gsettings;
  # Kestrelbay's own alerts there need Qt's Wayland platform.
  gnome-shell dbus-daemon libglib2.0-bin qt6-wayland
)

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq >/dev/null
  # sudo resets the environment, so the variable goes through env.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}
