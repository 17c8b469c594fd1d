#!/usr/bin/env python3
"""The main job when something is wrong: scripts/run.sh and the preview
program on their own, given the paths and files a user gets wrong.

    run_test.py WORK [x86_64] [i686]

WORK is an empty folder. For each architecture named, two tables of cases:

- run.sh, headless, started in a folder of the case's own files with the
  paths as a user types them;
- the preview program alone (rivo_host --exit-when-idle), in the X display
  given by DISPLAY: its own checks, which hold also when a file changes
  after run.sh has looked at it, or when it is started by hand.

Every case checks the exit status, that the message naming the file and the
reason is on the terminal exactly once (and nothing else complains when all
goes well), and every byte of every file in the case's folder afterwards:
what was there is unchanged unless the case says how it changes, and
nothing else appears but what the case expects. The i686 run takes one case
of each kind, on the shipped 32-bit file.
"""
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written beside the tests
from preview_test import ROOT, Failure, Preview, find_window, plotted, poll, read_output, wine_path, xdotool
from project_block import DIAGONAL, block
NOTES = b"my notes, keep me\n!"  # 19 bytes of someone's text
SHAPES = open(os.path.join(ROOT, "examples", "shapes.block"), "rb").read()
DEFAULT_BLOCK = block({})        # every graph the diagonal, as after start-up
BAD_SCRIPT = b"x = = 1\n"        # does not compile
FAILING_SCRIPT = b'error("boom")\n'


def PNG(data):
    """In "after": a picture, whatever its pixels (a test of the bytes may
    stand for the bytes themselves)."""
    return data.startswith(b"\x89PNG")


def moving_folder(folder, name, new_name):
    """Lua that moves the folder name to new_name on the script's first run."""
    return "if not moved then moved = assert(os.rename([[%s]], [[%s]])) end\n" % (
        wine_path(os.path.join(folder, name)), wine_path(os.path.join(folder, new_name)))


def script_moving_folder(name, new_name):
    """A script that moves a folder away on its first run: a user tidying up
    while the preview runs."""
    return lambda folder: (moving_folder(folder, name, new_name) + "return 1\n").encode()


def reads_diagonal(data):
    """In "after": the default script's output on a frame of graph 1 as
    after start-up, the diagonal, read at 512 points."""
    lines = data.decode().splitlines(keepends=True)
    return (lines[0].startswith("runtime ") and lines[1].startswith("frame ") and lines[2] == "graph 0\n"
            and lines[3:] == ["value %.17g\n" % v for v in plotted(DIAGONAL)])


def script_overwriting(name, text):
    """A script that, while the preview runs, puts text in place of the file
    name: a user's editor saving over it, say."""
    def make(folder):
        path = wine_path(os.path.join(folder, name))
        return ('local f = assert(io.open([[%s]], "wb"))\nf:write("%s")\nf:close()\nreturn 1\n'
                % (path, text.replace("\n", "\\n"))).encode()
    return make


CHANGED = "changed by hand\n"  # 16 bytes

# run.sh: (name, files before, arguments, exit status, message on the
# terminal (a regular expression, to match exactly one line), files after
# where they differ from before). Arguments are relative to the case's folder.
RUN_CASES = [
    ("--project on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--project", "notes.txt"], 2,
     r"^run\.sh: --project \S*/notes\.txt: not a project block \(19 bytes; a project block is 8448\)", {}),
    ("--save-on-exit on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--save-on-exit", "notes.txt"], 2,
     r"^run\.sh: --save-on-exit \S*/notes\.txt: not a project block \(19 bytes", {}),
    ("--open on a block with a byte too many refuses",
     {"long.block": SHAPES + b"\n"}, ["--open", "long.block"], 2,
     r"^run\.sh: --open \S*/long\.block: not a project block \(8449 bytes", {}),
    ("--open of a missing file refuses",
     {}, ["--open", "missing.block"], 2, r"^run\.sh: --open \S*/missing\.block: no such file$", {}),
    ("--open of a folder refuses",
     {"folder/keep": b"x"}, ["--open", "folder"], 2, r"^run\.sh: --open \S*/folder: a folder", {}),
    ("--save-on-exit into a missing folder refuses",
     {}, ["--save-on-exit", "no/such/dir/x.block"], 2,
     r"^run\.sh: --save-on-exit \S*/no/such/dir/x\.block: its folder \S*/no/such/dir does not exist$", {}),
    ("--script of a missing file refuses",
     {}, ["--script", "missing.lua"], 2, r"^run\.sh: --script \S*/missing\.lua: no such file$", {}),
    ("--output into a missing folder refuses",
     {}, ["--output", "no/dir/out.txt"], 2, r"^run\.sh: --output \S*/no/dir/out\.txt: its folder", {}),
    ("--output naming a folder refuses",
     {"folder/keep": b"x"}, ["--output", "folder"], 2, r"^run\.sh: --output \S*/folder: a folder", {}),
    ("--output on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--output", "notes.txt"], 2,
     r"^run\.sh: --output \S*/notes\.txt: not an earlier output of the script; left as it is$", {}),
    ("--screenshot on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--screenshot", "notes.txt"], 2,
     r"^run\.sh: --screenshot \S*/notes\.txt: not a PNG picture; left as it is$", {}),
    ("--output naming the script refuses and keeps the script",
     {"mine.lua": b"return 1\n"}, ["--script", "mine.lua", "--output", "mine.lua"], 2,
     r"^run\.sh: --output \S*/mine\.lua: that file is one the preview reads$", {}),
    ("an unknown option refuses",
     {}, ["--projcet", "x.block"], 2, r"^run\.sh: unknown option --projcet \(see --help\)$", {}),
    ("an option without its file refuses",
     {"notes.txt": NOTES}, ["--open", "--project", "notes.txt"], 2, r"^run\.sh: --open needs a file", {}),
    ("a script that does not compile: the picture, the error, status 1",
     {"bad.lua": BAD_SCRIPT}, ["--script", "bad.lua"], 1,
     r"^preview: the script \S*/bad\.lua did not load: bad\.lua:1: ", {"shot.png": PNG}),
    ("a script that raises an error on a frame: the picture, the error, status 1",
     {"boom.lua": FAILING_SCRIPT}, ["--script", "boom.lua"], 1,
     r"^preview: the script \S*/boom\.lua failed on frame 1: boom\.lua:1: boom$", {"shot.png": PNG}),
    ("a block changed to something else while the preview runs is not saved over",
     {"work.block": SHAPES, "change.lua": script_overwriting("work.block", CHANGED)},
     ["--project", "work.block", "--script", "change.lua"], 1,
     r"^preview: cannot save the project block to \S*/work\.block: not a project block \(16 bytes",
     {"work.block": CHANGED.encode(), "shot.png": PNG}),
    ("--project on a block opens it and saves it back the same",
     {"shapes.block": SHAPES}, ["--project", "shapes.block"], 0, None, {"shot.png": PNG}),
    ("--project on a new file saves the block there; earlier outputs are replaced",
     {"out.txt": b"frame 7\ngraph 3\n", "shot.png": b"\x89PNG\r\n\x1a\n"},
     ["--project", "new.block", "--output", "out.txt"], 0, None,
     {"new.block": DEFAULT_BLOCK, "shot.png": PNG, "out.txt": reads_diagonal}),
]

# The program on its own. Arguments "@name" are the Windows path of a file
# in the case's folder, "%name" of one in the build's fixtures.
HOST_CASES = [
    ("--project on a text file refuses before start-up and keeps it",
     {"notes.txt": NOTES}, ["--project", "@notes.txt"], 2,
     r"^rivo_host: cannot open the project block \S*\\notes\.txt: not a project block \(19 bytes; "
     r"a project block is 8448\)$", {}),
    ("--save-on-exit on a short block refuses and keeps it",
     {"short.block": SHAPES[:132]}, ["--save-on-exit", "@short.block"], 2,
     r"^rivo_host: will not save the project block to \S*\\short\.block: not a project block \(132 bytes", {}),
    ("--open of a missing file refuses",
     {}, ["--open", "@missing.block"], 2,
     r"^rivo_host: cannot open the project block \S*\\missing\.block: no such file$", {}),
    ("--save-on-exit into a missing folder refuses",
     {}, ["--save-on-exit", "@no\\dir\\x.block"], 2,
     r"^rivo_host: will not save the project block to \S*\\no\\dir\\x\.block: its folder does not exist$", {}),
    ("a script that does not compile fails the run",
     {"bad.lua": BAD_SCRIPT}, ["--script", "@bad.lua"], 1,
     r"^rivo_host: the script \S*\\bad\.lua did not load: bad\.lua:1: ", {}),
    ("a script error on a frame fails the run",
     {"boom.lua": FAILING_SCRIPT}, ["--script", "@boom.lua"], 1,
     r"^rivo_host: the script \S*\\boom\.lua failed on frame 1: boom\.lua:1: boom$", {}),
    ("an output whose folder goes away while it runs fails the run",
     {"out/keep.txt": b"x", "move.lua": script_moving_folder("out", "gone")},
     ["--script", "@move.lua", "--output", "@out\\out.txt"], 1,
     r"^rivo_host: cannot write the script's output to \S*\\out\\out\.txt$",
     {"out/keep.txt": None, "gone/keep.txt": b"x"}),
    ("--output on a text file refuses before start-up and keeps it",
     {"notes.txt": NOTES}, ["--output", "@notes.txt"], 2,
     r"^rivo_host: will not write the script's output to \S*\\notes\.txt: not an earlier output", {}),
    ("a plug-in that does not start fails the run, and its block is not saved",
     {"shapes.block": SHAPES}, ["--save-on-exit", "@shapes.block", "%refusing_plugin.auf"], 1,
     r"^rivo_host: the plug-in did not start \(its start-up callback returned 0\)$", {}),
    ("a plug-in file that is no plug-in fails the run",
     {"notes.txt": NOTES}, ["@notes.txt"], 1, r"^rivo_host: cannot load the plug-in \S*\\notes\.txt$", {}),
    ("a Lua runtime named but missing fails the run",
     {}, ["--lua", "@missing.dll"], 1, r"^rivo_host: no Lua runtime, scripts are off: \S*\\missing\.dll$", {}),
    ("a block changed to something else while it runs is not saved over",
     {"work.block": SHAPES, "change.lua": script_overwriting("work.block", CHANGED)},
     ["--project", "@work.block", "--script", "@change.lua"], 1,
     r"^rivo_host: cannot save the project block to \S*\\work\.block: not a project block \(16 bytes",
     {"work.block": CHANGED.encode()}),
    ("a save leaves a file named like its temporary file alone",
     {"new.block.partial": NOTES}, ["--save-on-exit", "@new.block"], 0, None, {"new.block": DEFAULT_BLOCK}),
    ("--project on a block opens it and saves it back the same; an earlier output is replaced",
     {"shapes.block": SHAPES, "out.txt": b"runtime Lua 5.1\nframe 7\ngraph 3\n"},
     ["--project", "@shapes.block", "--output", "@out.txt"], 0, None,
     {"out.txt": lambda data: data.startswith(b"runtime Lua 5.1\nframe 1\ngraph 0\nvalue ")}),
]

# One case of each kind on the shipped 32-bit file: refused by run.sh, a
# failure inside the preview reported by run.sh, success; the program's own
# refusal before start-up and on exit.
I686_RUN_CASES = ["--project on a text file refuses and keeps it",
                  "a script that does not compile: the picture, the error, status 1",
                  "--project on a new file saves the block there; earlier outputs are replaced"]
I686_HOST_CASES = ["--project on a text file refuses before start-up and keeps it",
                   "a block changed to something else while it runs is not saved over"]


def make_files(folder, files):
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(content(folder) if callable(content) else content)


def read_files(folder):
    found = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = file.read()
    return found


def check(folder, before, status, pattern, after, result, what):
    seen = "exit status %d; terminal:\n%s" % (result.returncode, (result.stdout + result.stderr).strip())
    if result.returncode != status:
        raise Failure("expected exit status %d, got %s" % (status, seen))
    lines = result.stderr.splitlines()
    if pattern is not None:
        matching = [line for line in lines if re.search(pattern, line)]
        if len(matching) != 1:
            raise Failure("expected one line on the terminal matching %r, found %d; %s" % (
                pattern, len(matching), seen))
    else:
        complaints = [line for line in lines if re.match(r"(run\.sh|preview|rivo_host): ", line)]
        if complaints:
            raise Failure("expected no complaint; %s" % seen)
    want = dict(before)
    want.update(after)
    found = read_files(folder)
    for name in sorted(set(want) | set(found)):
        if want.get(name, b"") is None:
            if name in found:
                raise Failure("%s: still there, expected gone (%s)" % (name, what))
            continue
        if name not in found:
            raise Failure("%s: missing afterwards (%s)" % (name, what))
        if name not in want:
            raise Failure("%s: appeared, %d bytes, unasked for (%s)" % (name, len(found[name]), what))
        if callable(want[name]):
            if not want[name](found[name]):
                raise Failure("%s: not what was expected: %r" % (name, found[name][:80]))
        elif found[name] != want[name]:
            first = next((i for i, (a, b) in enumerate(zip(found[name], want[name])) if a != b),
                         min(len(found[name]), len(want[name])))
            raise Failure("%s: %d bytes afterwards, expected %d bytes%s; they differ from byte %d on (%s)" % (
                name, len(found[name]), len(want[name]),
                " as before" if name in before and name not in after else "", first, what))


def displays_started_here():
    """The virtual displays running with this tree as their folder: run.sh's
    and the stage's own."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as file:
                fields = file.read().split()
            if fields[1] == "(Xvfb)" and fields[2] != "Z" and os.readlink("/proc/%s/cwd" % pid) == ROOT:
                found.add(int(pid))
        except OSError:
            pass
    return found


def run_case(work, arch, kind, case):
    name, files, arguments, status, pattern, after = case
    folder = os.path.join(work, "%s-%s-%s" % (kind, arch, re.sub(r"\W+", "-", name)[:48]))
    os.makedirs(folder)
    make_files(folder, files)
    before = read_files(folder)
    if kind == "run":
        command = ["bash", os.path.join(ROOT, "scripts", "run.sh"), "--" + arch, "--headless",
                   "--screenshot", "shot.png"] + arguments
        cwd = folder
    else:
        build = os.path.join(ROOT, "build", "win64" if arch == "x86_64" else "win32")
        places = {"@": folder, "%": os.path.join(build, "fixtures")}
        arguments = [wine_path(os.path.join(places[a[0]], a[1:])) if a[:1] in places else a for a in arguments]
        if "--lua" not in arguments:
            arguments = ["--lua", wine_path(os.path.join(build, "fixtures", "lua51.dll"))] + arguments
        command = ["bash", os.path.join(ROOT, "scripts", "wine-run.sh"), "win64" if arch == "x86_64" else "win32",
                   os.path.join(build, "bin", "rivo_host.exe"), "--exit-when-idle"] + arguments
        cwd = ROOT
    displays = displays_started_here()
    try:
        result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=600)
    except subprocess.TimeoutExpired:
        raise Failure("did not end within 600 s")
    # Whatever way run.sh ends, it stops the virtual display it started.
    left = displays_started_here() - displays
    if kind == "run" and left:
        for pid in left:
            os.kill(pid, 15)
        raise Failure("run.sh left its virtual display running (Xvfb, process %s)" % sorted(left))
    check(folder, before, status, pattern, after, result, " ".join(arguments))


def run_repeated_failures(work):
    """A script that fails the same way on every frame, and an output that
    cannot be written on any, are each reported once however many frames
    run: keys on the plug-in window render frame after frame."""
    folder = os.path.join(work, "host-x86_64-repeated-failures")
    os.makedirs(folder)
    runs = os.path.join(folder, "runs.txt")
    script = os.path.join(folder, "again.lua")
    with open(script, "w") as file:
        file.write(moving_folder(folder, "out", "gone") +
                   'runs = (runs or 0) + 1\nlocal f = assert(io.open([[%s]], "w"))\n'
                   'f:write(runs)\nf:close()\nerror("same every time")\n' % wine_path(runs))
    os.makedirs(os.path.join(folder, "out"))
    log = os.path.join(folder, "host.log")
    preview = Preview(os.path.join(ROOT, "build", "win64"), log, "--script", wine_path(script),
                      "--output", wine_path(os.path.join(folder, "out", "out.txt")))
    try:
        preview.wait_for_windows()

        def count():
            try:
                return int(open(runs).read() or 0)
            except (OSError, ValueError):
                return 0
        xdotool("windowfocus", "--sync", preview.plugin)
        for key in ("Right", "Left", "Right"):
            seen = count()
            xdotool("key", key)
            poll("a frame after %s" % key, lambda: (count() > seen, "%d runs" % count()))
        xdotool("windowfocus", "--sync", preview.plugin, "key", "alt+F4")
        status = preview.wait_for_exit()
    finally:
        preview.stop()
    with open(log, encoding="utf-8", errors="replace") as file:
        lines = file.read().splitlines()
    for pattern in (r"^rivo_host: the script \S*\\again\.lua failed on frame \d+: again\.lua:\d+: same every time$",
                    r"^rivo_host: cannot write the script's output to \S*\\out\\out\.txt$"):
        matching = [line for line in lines if re.search(pattern, line)]
        if len(matching) != 1:
            raise Failure("after %d runs of the script, %d lines match %r; the program wrote:\n%s" % (
                count(), len(matching), pattern, "\n".join(lines)))
    if status != 1:
        raise Failure("exit status %d, expected 1" % status)


def run_interactive_failure(work):
    """With a display the preview runs until closed; a script error is
    printed once while it runs, and run.sh ends with status 1."""
    folder = os.path.join(work, "run-x86_64-interactive")
    os.makedirs(folder)
    files = {"boom.lua": FAILING_SCRIPT, "shapes.block": SHAPES}
    make_files(folder, files)
    output = os.path.join(folder, "out.txt")
    process = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--script", "boom.lua",
                                "--project", "shapes.block", "--output", "out.txt"],
                               cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        plugin = poll("the plug-in window", lambda: find_window(r" \[[0-9]+/64\]$"), 300)
        # Closed the way a user closes it, once it has rendered and failed.
        poll("the first frame", lambda: (read_output(output)["error"] is not None, read_output(output)))
        xdotool("windowfocus", "--sync", plugin, "key", "alt+F4")
        stdout, stderr = process.communicate(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    result = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    check(folder, files, 1, r"^preview: the script \S*/boom\.lua failed on frame 1: boom\.lua:1: boom$",
          {"out.txt": lambda data: b"error boom.lua:1: boom\n" in data}, result, "interactive")


def main():
    work, arches = sys.argv[1], sys.argv[2:] or ["x86_64"]
    # RIVO_TEST_ONLY=REGEX: only the cases whose name matches.
    only = os.environ.get("RIVO_TEST_ONLY", "")
    results = []

    def attempt(label, case):
        if not re.search(only, label):
            return
        try:
            case()
            results.append(True)
            print("ok:   %s" % label, flush=True)
        except (Failure, subprocess.CalledProcessError) as failure:
            results.append(False)
            print("FAIL: %s\n      %s" % (label, str(failure).replace("\n", "\n      ")), flush=True)

    for arch in arches:
        for kind, cases, chosen in (("run", RUN_CASES, I686_RUN_CASES), ("host", HOST_CASES, I686_HOST_CASES)):
            for case in cases:
                if arch == "i686" and case[0] not in chosen:
                    continue
                attempt("%s %s: %s" % ("run.sh" if kind == "run" else "rivo_host", arch, case[0]),
                        lambda: run_case(work, arch, kind, case))
        if arch == "x86_64":
            attempt("rivo_host x86_64: failures repeated on every frame are reported once",
                    lambda: run_repeated_failures(work))
            attempt("run.sh x86_64 with a display: a script error printed, status 1",
                    lambda: run_interactive_failure(work))
    failed = results.count(False)
    print("run.sh and the preview on wrong input: %d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
