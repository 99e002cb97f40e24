# Everything that differs between the Debian releases the project builds and
# tests on, in one table: scripts/debian reads a suite's row to build and enter
# its chroot, common.sh reads the row of the system it runs on for the package
# names that changed.
#
# suite:       what scripts/debian takes (and the name of its chroot's row).
# codename:    the archive's codename, for debootstrap and apt.
# script:      debootstrap's script for it (testing's codename is newer than
#              some hosts' debootstrap knows; it bootstraps like sid).
# extras:      the archives beside the release, "-" for none: updates and
#              security (from the host's security mirror).
# valid_until: "check", or "ignore" for archives whose mirror may serve a
#              Release file past its Valid-Until date (testing and sid change
#              daily, and a frozen mirror's copy of them expires within a week).
# build:       the suffix of the build folders (build-SUFFIX, build-sanitize-SUFFIX).
# cache:       the folder under /var/cache/kestrelbay that holds the chroot.
# tray:        the XEmbed tray host package of the virtual X11 desktop: trayer
#              is not in testing or sid, stalonetray not in Debian 12.
# compositors: the wlroots-family compositors besides sway that the suite
#              installs and runs the end-to-end tests on, comma-separated, "-"
#              for none (common.sh's COMPOSITOR_PACKAGE_SETS has their
#              packages). Wayfire (0.7 in Debian 12, 0.9 in 13) and
#              Hyprland (0.56 in testing) are not among them: neither starts
#              without a DRM device, and the test machines have none.
# wine:        "wine" when the archive has Wine to test the Windows program
#              under, "-" when it has none (testing and sid carried no wine
#              package in January 2027): there the Windows program is built,
#              and its tests say they did not run.
DEBIAN_SUITES=(
  # suite   codename  script    extras            valid_until build     cache           tray         compositors  wine
  "12       bookworm  bookworm  updates,security  check       debian12  debian12        trayer       -            wine"
  "13       trixie    trixie    updates,security  check       debian13  debian13        stalonetray  labwc,mir    wine"
  "testing  forky     sid       -                 ignore      testing   debian-testing  stalonetray  labwc,mir    -"
  "sid      sid       sid       -                 ignore      sid       debian-sid      stalonetray  labwc        -"
)

# debian_suite_row KEY VALUE: prints the first row whose suite (KEY=suite) or
# codename (KEY=codename) is VALUE; fails when none is.
debian_suite_row() {
  local row fields column
  case "$1" in suite) column=0 ;; codename) column=1 ;; *) return 2 ;; esac
  for row in "${DEBIAN_SUITES[@]}"; do
    read -r -a fields <<<"$row"
    [ "${fields[$column]}" = "$2" ] && { echo "$row"; return 0; }
  done
  return 1
}
