"""A short scripted demo of Kestrelbay on a private virtual desktop, for
machines without a display of their own.

Usage: demo.py <kestrelbay binary> <demo_window binary> <output folder>
"""

import csv
import os
import sys
import time

from kestrelbay_session import KestrelbaySession, recorded
from line_source import LineSource
from waiting import wait_for
from virtual_desktop import VirtualDesktop


def text_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def crop_window(session, window, path):
    session.desktop.run(["import", "-window", window, "-frame", path], timeout=30)


def main():
    binary, demo_window, out = sys.argv[1:4]
    out = os.path.abspath(out)
    os.makedirs(out, exist_ok=True)
    csv_path = os.path.join(out, "Kestrelbay-demo-events.csv")
    # A file left by an earlier run would make the save dialog ask before replacing it.
    for name in ["Kestrelbay-demo-events.csv", "tray-menu.png", "events-window.png", "export-alert.png",
                 "desktop-with-tray-menu.png"]:
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    session = KestrelbaySession(binary, demo_window)
    print("Starting a private virtual desktop (Xvfb, openbox, %s) and Kestrelbay ..." % VirtualDesktop.tray_host(),
          flush=True)
    session.start()
    try:
        d = session.desktop
        session.open_demo_app("org.example.Editor", "3b6ea5", 40, 60)
        session.open_demo_app("org.example.Browser", "a53b3b", 180, 140)
        session.open_demo_app("org.example.Mail", "3ba55a", 320, 220)
        print("Switching between the demo applications ...", flush=True)
        for pause, app in [(2.5, "Editor"), (2.5, "Mail"), (0.6, "Browser"), (2.5, "Editor")]:
            time.sleep(pause)
            session.activate("org.example." + app)
        time.sleep(2.5)
        # A watch beside the tray names the process behind the steal, as a user hunting it would run one.
        print("Starting kestrelbay --watch beside it ...", flush=True)
        watch_log = os.path.join(out, "watch.stderr")
        with open(watch_log, "w") as stderr:
            watch = LineSource.run([binary, "--watch"], session.environment, stderr=stderr)
        try:
            wait_for(lambda: "watching" in text_of(watch_log), 15, "the watch to start")
            session.activate("org.example.Browser")
            watch.wait_for(lambda line: " Browser " in line, 15)
            time.sleep(2.5)
            # A short steal: Mail takes the focus for five milliseconds, then Browser has it back.
            browser, mail = session.windows["org.example.Browser"], session.windows["org.example.Mail"]
            d.xdotool("windowactivate", mail, "sleep", "0.005", "windowactivate", browser)
            watch.wait_for(lambda line: " Browser * " in line, 15)
        finally:
            watch.stop()
        watch_lines = watch.history
        time.sleep(1)

        print("Adding a test entry ...", flush=True)
        session.choose("Test Focus Detection")
        session.focused(session.alert())
        time.sleep(0.3)
        session.key("Return")

        print("Opening the events window and running the focus-steal test ...", flush=True)
        session.choose("Show Events & Stats")
        window = session.window_named("Kestrelbay - Focus Monitor")
        time.sleep(1.2)
        # The test button sits at the bottom left of the 500 x 400 window.
        d.xdotool("mousemove", "--window", window, "80", "378", "click", "1")
        time.sleep(2.5)
        crop_window(session, window, os.path.join(out, "events-window.png"))

        print("Opening the tray menu ...", flush=True)
        session.open_menu()
        time.sleep(0.5)
        d.screenshot(os.path.join(out, "desktop-with-tray-menu.png"))
        d.run(["convert", os.path.join(out, "desktop-with-tray-menu.png"), "-crop", "420x330+860+0", "+repage",
               os.path.join(out, "tray-menu.png")])
        session.key("Escape")

        recorded_before_export = session.drain_lines()
        print("Exporting the events as CSV through the menu ...", flush=True)
        session.export_through_menu(csv_path)
        time.sleep(0.5)
        d.screenshot(os.path.join(out, "export-alert.png"))
        session.key("Escape")
        time.sleep(0.5)
        output = session.drain_lines()
        session.choose("Quit Kestrelbay")
        session.process.wait(15)
    finally:
        session.stop()

    # The file holds what was recorded when the export began, oldest first,
    # and the manual test entry, which is recorded without a line of output.
    expected = [(name, "true" if quick else "false") for name, quick in recorded(recorded_before_export)]
    with open(csv_path, encoding="utf-8", newline="") as f:
        rows = [(r[1], r[3]) for r in list(csv.reader(f))[1:] if r[2] != "com.kestrelbay.test"]
    verdict = "match" if rows == expected else "DO NOT match"

    print("\nKestrelbay's own output:")
    for line in output:
        print("  " + line)
    print("\nThe watch's lines (kestrelbay --watch):")
    for line in watch_lines:
        print("  " + line)
    print("\nScreenshots:")
    for name in ["tray-menu.png", "events-window.png", "export-alert.png"]:
        print("  " + os.path.join(out, name))
    print("Exported CSV:\n  " + csv_path)
    print(f"Its {len(rows)} rows besides the test entry {verdict} the {len(expected)} switches printed before the export.")
    return 0 if rows == expected else 1


if __name__ == "__main__":
    sys.exit(main())
