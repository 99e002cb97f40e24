#!/usr/bin/env python3
"""Every ctest selection README.md gives selects at least one test of this build.

usage: test_readme_selections.py README CTEST BUILD_DIR KNOWN_COMPOSITORS FOUND_COMPOSITORS

A user who copies `ctest -L cosmic` from the README and gets "No tests were
found" has been told something untrue, and a renamed test or label does that
silently. The README is read as it is now, so the check follows its edits.

The one selection allowed to find nothing is one that names a compositor this
build found no binary for (labwc and Mir are installed in Debian 13 and later
only): its tests are registered only where the compositor is, and
wayland.compositors_promised fails a suite that installs one but runs no test
on it. The compositors are given as comma-separated lists, as the build has
them.
"""

import re
import shlex
import subprocess
import sys

# The options that choose tests; each takes one value.
SELECTING = {
    "-R": "-R", "--tests-regex": "-R",
    "-E": "-E", "--exclude-regex": "-E",
    "-L": "-L", "--label-regex": "-L",
    "-LE": "-LE", "--label-exclude": "-LE",
}
# Options that take a value but do not choose tests: their value is no command word.
VALUED = {"--test-dir", "-j", "--parallel", "-C", "--build-config", "--repeat", "--timeout",
          "--stop-time", "-O", "--output-log", "--output-junit", "-I", "--tests-information"}


def code_texts(markdown):
    """(line number, text) of every fenced block's lines and every inline code span."""
    texts = []
    fenced = False
    prose = []
    for number, line in enumerate(markdown.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            texts.append((number, line))
        else:
            prose.append((number, line))
    # A code span may run over a line break, so the prose is joined first,
    # with each character's line remembered.
    joined = ""
    line_of = []
    for number, line in prose:
        joined += line + "\n"
        line_of.extend([number] * (len(line) + 1))
    for span in re.finditer(r"(`+)(.+?)\1", joined, re.S):
        texts.append((line_of[span.start()], span.group(2).replace("\n", " ").strip()))
    return sorted(texts, key=lambda text: text[0])


def selections(markdown):
    """(line number, command as written, selecting arguments) of every ctest command."""
    found = []
    for number, text in code_texts(markdown):
        if not re.search(r"(^|[\s/])ctest(\s|$)", text):
            continue
        try:
            words = shlex.split(text, comments=True)
        except ValueError as error:
            raise SystemExit(f"README.md:{number}: cannot read `{text}` as a shell command: {error}")
        for start, word in enumerate(words):
            if word.rsplit("/", 1)[-1] != "ctest":
                continue
            chosen = []
            rest = iter(words[start + 1:])
            for option in rest:
                if option in ("&&", "||", ";", "|"):
                    break
                if option in SELECTING:
                    value = next(rest, None)
                    if value is None:
                        raise SystemExit(f"README.md:{number}: `{text}` gives {option} without a value")
                    chosen += [SELECTING[option], value]
                elif option in VALUED:
                    next(rest, None)
            if chosen:
                found.append((number, text, chosen))
    return found


def check_extraction():
    """The forms the README uses are all read; a reader that read nothing would pass anything."""
    sample = (
        "The tests (`ctest -L wayland`) and\n"
        "(`ctest -R 'Scenarios/.*/sway'` selects); in a chroot: `scripts/debian sid ctest\n"
        "--test-dir build-sid -L gnome -E \"a b\"` after. `ctest --output-on-failure` runs all.\n"
        "```sh\n"
        "ctest --test-dir build -j4 -LE fuzz   # a comment -R nothing\n"
        "```\n")
    got = [(number, chosen) for number, _, chosen in selections(sample)]
    expected = [(1, ["-L", "wayland"]), (2, ["-R", "Scenarios/.*/sway"]), (2, ["-L", "gnome", "-E", "a b"]),
                (5, ["-LE", "fuzz"])]
    if got != expected:
        raise SystemExit(f"the README reader is broken: read {got}, expected {expected}")


def count(ctest, build_dir, chosen):
    listing = subprocess.run([ctest, "--test-dir", build_dir, "-N", *chosen],
                             capture_output=True, text=True, check=False)
    total = re.search(r"^Total Tests: (\d+)$", listing.stdout, re.M)
    if listing.returncode != 0 or not total:
        raise SystemExit(f"ctest -N {shlex.join(chosen)} failed (status {listing.returncode}):\n"
                         f"{listing.stdout}{listing.stderr}")
    return int(total.group(1))


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    readme, ctest, build_dir = sys.argv[1:4]
    known, found = (set(filter(None, names.split(","))) for names in sys.argv[4:6])
    check_extraction()
    with open(readme, encoding="utf-8") as file:
        commands = selections(file.read())
    if not commands:
        raise SystemExit("README.md gives no ctest selection at all: is it still read right?")
    failures = []
    for number, text, chosen in commands:
        tests = count(ctest, build_dir, chosen)
        absent = sorted(name for name in known - found
                        if re.search(rf"\b{re.escape(name)}\b", " ".join(chosen), re.I))
        if tests:
            verdict = f"{tests} tests"
        elif absent:
            verdict = f"no test, allowed: this build has no {', '.join(absent)}"
        else:
            verdict = "NO TEST"
            failures.append(f"README.md:{number}: `{text}` selects no test (ctest -N {shlex.join(chosen)})")
        print(f"README.md:{number}: ctest {shlex.join(chosen)}: {verdict}")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
