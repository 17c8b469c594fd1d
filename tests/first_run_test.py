#!/usr/bin/env python3
"""The README's first command where a newcomer runs it: in a fresh clone of
the repository, before anything has made build/ there.

    first_run_test.py WORK

For each build, a clone of its own in WORK: `bash scripts/run.sh --headless`
with no other option, and then `--i686 --headless`, must build, print where
it wrote the picture of the preview, write it there, in the default place
build/preview/preview.png, and exit 0. Then, in the first clone, with build/
there and the picture's folder gone, the same once more: the default folder
missing is a case of its own. The clones hold the current commit; changes
not committed are not in them. RIVO_TEST_ONLY selects cases by name, as in
tests/preview_test.py.

Each run prints how long it took, from the command to its exit: run.sh's
check of the packages it installs (already there on a machine that ran it
before), the build, the preview's start under Wine and its picture. The Wine
prefixes are made once per machine and are not counted unless this run made
them (it says so).
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written beside the tests
from outcome import finish, selected
from preview_test import ROOT, Failure
from run_test import PNG


def wine_prefixes_made():
    root = os.environ.get("RIVO_WINE_ROOT", os.path.expanduser("~/.cache/rivo-wine"))
    return all(os.path.exists(os.path.join(root, arch, "system.reg")) for arch in ("win64", "win32"))


def run_first_command(clone, options, what):
    """Runs the command; the seconds it took."""
    picture = os.path.join(clone, "build", "preview", "preview.png")
    log = clone + ".log"
    with open(log, "a") as file:
        file.write("$ bash scripts/run.sh %s\n" % " ".join(options))
        file.flush()
        started = time.monotonic()
        # Started from the clone's top folder, as the README has it.
        status = subprocess.run(["bash", "scripts/run.sh"] + options, cwd=clone, stdout=subprocess.PIPE,
                                stderr=file, text=True, timeout=1800)
        took = time.monotonic() - started
        file.write(status.stdout)
    said = re.findall(r"^preview: a picture of the windows: (.*)$", status.stdout, re.M)
    if status.returncode != 0:
        raise Failure("%s: exit status %d (see %s)" % (what, status.returncode, log))
    if said != [picture]:
        raise Failure("%s: said the picture went to %s, expected once %s (see %s)" % (what, said, picture, log))
    with open(picture, "rb") as file:
        if not PNG(file.read()):
            raise Failure("%s: %s is no picture of the preview's windows" % (what, picture))
    return took


def main():
    work = os.path.abspath(sys.argv[1])
    commit = subprocess.run(["git", "rev-parse", "HEAD"], cwd=ROOT, capture_output=True, text=True,
                            check=True).stdout.strip()
    if subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], cwd=ROOT, capture_output=True,
                      text=True, check=True).stdout:
        print("note: uncommitted changes; the clones hold commit %s without them" % commit[:12])
    results = []
    for arch, options in (("x86_64", ["--headless"]), ("i686", ["--i686", "--headless"])):
        cases = [("run.sh %s in a fresh clone, no build/ there" % " ".join(options), options)]
        if arch == "x86_64":
            cases.append(("run.sh --headless again with build/ there and build/preview gone", options))
        # A clone's cases run in order, each on what the one before left:
        # all of them when the filter selects any.
        if not any(selected(name) for name, _ in cases):
            continue
        clone = os.path.join(work, "fresh-" + arch)
        shutil.rmtree(clone, ignore_errors=True)
        subprocess.run(["git", "clone", "--quiet", "--no-checkout", ROOT, clone], check=True)
        subprocess.run(["git", "-C", clone, "checkout", "--quiet", "--detach", commit], check=True)
        for index, (name, case_options) in enumerate(cases):
            fresh = index == 0
            try:
                if os.path.exists(os.path.join(clone, "build")) == fresh:
                    raise Failure("build/ %s beforehand" % ("is there" if fresh else "is missing"))
                shutil.rmtree(os.path.join(clone, "build", "preview"), ignore_errors=True)
                prefixes = wine_prefixes_made()
                took = run_first_command(clone, case_options, name)
                print("ok:   %s: took %.0f s (%.1f min)%s" % (
                    name, took, took / 60, "" if prefixes else ", the Wine prefixes made in it"), flush=True)
                results.append(True)
            except (Failure, subprocess.SubprocessError, OSError) as failure:
                print("FAIL: %s\n      %s" % (name, failure), flush=True)
                results.append(False)
    return finish(results, "the first command on a fresh clone")


if __name__ == "__main__":
    sys.exit(main())
