#!/usr/bin/env bash
# compositors_promised.sh LIST: fails when a compositor that this system's
# row of scripts/lib/debian_suites.sh installs (and sway, which every suite
# has) is not in LIST, the compositors the build found and runs tests on.
set -euo pipefail
. "$(dirname "$0")/../../../scripts/lib/common.sh"
found=",$1,"
missing=()
for compositor in sway ${TESTED_COMPOSITORS//,/ }; do
  [ "$compositor" = - ] || [[ $found == *",$compositor,"* ]] || missing+=("$compositor")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "the package lists install ${missing[*]} here, but the build found no such compositor, so its tests" \
    "do not run: install its packages (scripts/test does) and configure again" >&2
  exit 1
fi
echo "compositors tested: $1 (promised: sway,${TESTED_COMPOSITORS})"
