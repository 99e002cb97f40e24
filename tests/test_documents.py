#!/usr/bin/env python3
"""Checks of what README.md and the files in docs/ tell a reader.

usage: test_documents.py selections ROOT CTEST BUILD_DIR KNOWN_COMPOSITORS FOUND_COMPOSITORS
       test_documents.py links ROOT

selections: every ctest selection the documents give selects at least one
test of this build. A user who copies `ctest -L cosmic` and gets "No tests
were found" has been told something untrue, and a renamed test or label does
that silently. The documents are read as they are now, so the check follows
their edits.

links: every relative link and image in them leads to a file of the tree,
and a link to a heading (`file.md#heading`, `#heading`) to a heading that is
there, by the anchor a Markdown renderer such as GitHub's gives it. A
heading renamed or a document moved breaks links without a sound.

The one selection allowed to find nothing is one that names a compositor this
build found no binary for (labwc and Mir are installed in Debian 13 and later
only): its tests are registered only where the compositor is, and
wayland.compositors_promised fails a suite that installs one but runs no test
on it. The compositors are given as comma-separated lists, as the build has
them.
"""

import os
import re
import shlex
import subprocess
import sys
import unicodedata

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


# An inline code span: a run of backticks, its text, the same run again.
CODE_SPAN = r"(`+)(.+?)\1"


def fenced_and_prose(markdown):
    """(line number, line) of the lines inside fenced blocks, and of those outside them."""
    fenced_lines, prose, fenced = [], [], False
    for number, line in enumerate(markdown.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        (fenced_lines if fenced else prose).append((number, line))
    return fenced_lines, prose


def code_texts(markdown):
    """(line number, text) of every fenced block's lines and every inline code span."""
    texts, prose = fenced_and_prose(markdown)
    # A code span may run over a line break, so the prose is joined first,
    # with each character's line remembered.
    joined = ""
    line_of = []
    for number, line in prose:
        joined += line + "\n"
        line_of.extend([number] * (len(line) + 1))
    for span in re.finditer(CODE_SPAN, joined, re.S):
        texts.append((line_of[span.start()], span.group(2).replace("\n", " ").strip()))
    return sorted(texts, key=lambda text: text[0])


def selections(markdown, name="README.md"):
    """(line number, command as written, selecting arguments) of every ctest command."""
    found = []
    for number, text in code_texts(markdown):
        if not re.search(r"(^|[\s/])ctest(\s|$)", text):
            continue
        try:
            words = shlex.split(text, comments=True)
        except ValueError as error:
            raise SystemExit(f"{name}:{number}: cannot read `{text}` as a shell command: {error}")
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
                        raise SystemExit(f"{name}:{number}: `{text}` gives {option} without a value")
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
        raise SystemExit(f"the selection reader is broken: read {got}, expected {expected}")


def count(ctest, build_dir, chosen):
    listing = subprocess.run([ctest, "--test-dir", build_dir, "-N", *chosen],
                             capture_output=True, text=True, check=False)
    total = re.search(r"^Total Tests: (\d+)$", listing.stdout, re.M)
    if listing.returncode != 0 or not total:
        raise SystemExit(f"ctest -N {shlex.join(chosen)} failed (status {listing.returncode}):\n"
                         f"{listing.stdout}{listing.stderr}")
    return int(total.group(1))


def documents(root):
    """(path from the root, text) of README.md and of every Markdown file under docs/."""
    names = ["README.md"]
    for folder, _, files in sorted(os.walk(os.path.join(root, "docs"))):
        names += sorted(os.path.relpath(os.path.join(folder, f), root) for f in files if f.endswith(".md"))
    found = []
    for name in names:
        with open(os.path.join(root, name), encoding="utf-8") as file:
            found.append((name, file.read()))
    return found


def check_selections(root, ctest, build_dir, known, found):
    check_extraction()
    commands = [(name, *command) for name, text in documents(root) for command in selections(text, name)]
    if not commands:
        raise SystemExit("the documents give no ctest selection at all: are they still read right?")
    failures = []
    for name, number, text, chosen in commands:
        tests = count(ctest, build_dir, chosen)
        absent = sorted(compositor for compositor in known - found
                        if re.search(rf"\b{re.escape(compositor)}\b", " ".join(chosen), re.I))
        if tests:
            verdict = f"{tests} tests"
        elif absent:
            verdict = f"no test, allowed: this build has no {', '.join(absent)}"
        else:
            verdict = "NO TEST"
            failures.append(f"{name}:{number}: `{text}` selects no test (ctest -N {shlex.join(chosen)})")
        print(f"{name}:{number}: ctest {shlex.join(chosen)}: {verdict}")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    return 0


def prose_lines(markdown, blank_code=True):
    """(line number, line) outside fenced blocks; inline code spans blanked out unless told."""
    _, prose = fenced_and_prose(markdown)
    if not blank_code:
        return prose
    return [(number, re.sub(CODE_SPAN, lambda span: " " * len(span.group(0)), line)) for number, line in prose]


def anchor(heading):
    """The anchor a renderer gives a heading: lower case, inline marks and
    punctuation dropped, blanks as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading.strip().lower())
    kept = "".join(c for c in text if c in " -_" or unicodedata.category(c)[0] in "LN")
    return kept.replace(" ", "-")


def anchors(markdown):
    """Every heading's anchor; a repeated one gets -1, -2, … as renderers number them."""
    seen, found = {}, set()
    for _, line in prose_lines(markdown, blank_code=False):
        heading = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not heading:
            continue
        name = anchor(heading.group(1))
        found.add(f"{name}-{seen[name]}" if name in seen else name)
        seen[name] = seen.get(name, 0) + 1
    return found


def links(markdown):
    """(line number, target) of every inline link and image outside code."""
    return [(number, link.group(1)) for number, line in prose_lines(markdown)
            for link in re.finditer(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)", line)]


def check_link_reader():
    """The forms the documents use are all read; a reader that read nothing would pass anything."""
    sample = ("# Get it\n## Debian 13, testing and sid\n### `--watch` and *JSON*\n## Get it\n"
              "See [a](docs/x.md#get-it) and ![b](shots/y.png \"title\"), `[c](not/this.md)`.\n"
              "```\n[d](nor/this.md)\n```\n[e](#debian-13-testing-and-sid) [f](https://example.com)\n")
    got_anchors = sorted(anchors(sample))
    want_anchors = ["--watch-and-json", "debian-13-testing-and-sid", "get-it", "get-it-1"]
    got_links = links(sample)
    want_links = [(5, "docs/x.md#get-it"), (5, "shots/y.png"), (9, "#debian-13-testing-and-sid"),
                  (9, "https://example.com")]
    if got_anchors != want_anchors or got_links != want_links:
        raise SystemExit(f"the link reader is broken: read {got_anchors} and {got_links}, "
                         f"expected {want_anchors} and {want_links}")


def check_links(root):
    check_link_reader()
    failures, checked = [], 0
    texts = {}
    for name, text in documents(root):
        for number, target in links(text):
            if re.match(r"[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # another site, mail: not the tree's to check
            checked += 1
            path, _, heading = target.partition("#")
            where = os.path.normpath(os.path.join(os.path.dirname(name), path)) if path else name
            full = os.path.join(root, where)
            if where.startswith("..") or not os.path.exists(full):
                failures.append(f"{name}:{number}: {target}: no file {where} in the tree")
                continue
            if heading:
                if not where.endswith(".md") or os.path.isdir(full):
                    failures.append(f"{name}:{number}: {target}: {where} has no headings")
                    continue
                if where not in texts:
                    with open(full, encoding="utf-8") as file:
                        texts[where] = anchors(file.read())
                if heading not in texts[where]:
                    failures.append(f"{name}:{number}: {target}: {where} has no heading #{heading}")
    print(f"{checked} relative links checked, {len(failures)} broken")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    return 0 if checked else 1


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "selections":
        root, ctest, build_dir = sys.argv[2:5]
        known, found = (set(filter(None, names.split(","))) for names in sys.argv[5:7])
        return check_selections(root, ctest, build_dir, known, found)
    if len(sys.argv) == 3 and sys.argv[1] == "links":
        return check_links(sys.argv[2])
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
