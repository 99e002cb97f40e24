"""What a benchmark starts from: its command line, the programs of a build,
and an environment with folders of its own and nothing of the user's session
but PATH."""

import argparse
import os


def argument_parser(switches):
    """The options every benchmark takes; each adds its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--switches", type=int, default=switches)
    parser.add_argument("--write", default="")
    parser.add_argument("--json", default="", help="also write the figures there, as JSON (bench/run_all.py reads it)")
    return parser


def usable_cores():
    """The cores this process may run on: under taskset, fewer than the machine's."""
    return len(os.sched_getaffinity(0))


def built_programs(build_dir, *names):
    """The paths of build_dir/bin/<name>; ends the run when one is missing."""
    paths = [os.path.join(build_dir, "bin", name) for name in names]
    for path in paths:
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")
    return paths


def clean_env(home, runtime):
    """Home and XDG folders under `home`, XDG_RUNTIME_DIR `runtime`, C.UTF-8, UTC."""
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8", "TZ": "UTC",
            "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": "/etc/xdg"}
