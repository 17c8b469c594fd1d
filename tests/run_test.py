#!/usr/bin/env python3
"""The main job when something is wrong: the paths and files a user gets
wrong, given to the preview both ways a user starts it.

    run_test.py WORK [x86_64] [i686]

WORK is an empty folder. One table of cases; each case runs, for each
architecture named,

- through scripts/run.sh, headless, started in a folder of the case's own
  files with the paths as a user types them;
- through the preview program alone (rivo_host --exit-when-idle), in the X
  display given by DISPLAY, with the paths in Windows form: the same rules,
  since the program holds them all and run.sh only passes the files on.

Every case checks the exit status, that the message naming the file and the
reason is on the terminal exactly once (and nothing else complains when all
goes well), and every byte of every file in the case's folder afterwards:
what was there is unchanged unless the case says how it changes, and
nothing else appears but what the case expects. The i686 run takes one case
of each kind, on the shipped 32-bit file.

Then: every option run.sh and the program take is in their --help and in
the README.
"""
import concurrent.futures
import functools
import os
import random
import re
import subprocess
import sys
import threading

sys.dont_write_bytecode = True  # nothing written beside the tests
from preview_test import (ROOT, Failure, Preview, find_window, plotted, poll, read_output, read_png, wine_path,
                          xdotool)
from outcome import finish, selected
from project_block import BLOCK_SIZE, DIAGONAL, block, slots_of, with_record

NOTES = b"my notes, keep me\n!"  # 19 bytes of someone's text
with open(os.path.join(ROOT, "examples", "shapes.block"), "rb") as _file:
    SHAPES = _file.read()
DEFAULT_BLOCK = block({})        # every graph the diagonal, as after start-up
BAD_SCRIPT = b"x = = 1\n"        # does not compile
FAILING_SCRIPT = b'error("boom")\n'
CHANGED = "changed by hand\n"  # 16 bytes
# Graph 1 a sawtooth whose value at column k is k mod 256, every other graph
# the diagonal: a column read one off shows in every column.
SAWTOOTH = block({0: ([(0, 255), (255, 0), (256, 255), (511, 0)], 4)})
with open(os.path.join(ROOT, "tests", "preview", "columns.lua"), "rb") as _file:
    COLUMNS_SCRIPT = _file.read()
# A block's size and nothing of its records: someone's file that happens to
# be as long. Seeded, so that the record it breaks first is known: graph 1,
# whose count the layout puts in bytes 128..131.
GARBAGE = random.Random(8448).randbytes(BLOCK_SIZE)
GARBAGE_COUNT = slots_of(GARBAGE, 0)[0]
assert not 2 <= GARBAGE_COUNT <= 32
GARBAGE_WHY = r"not a project block: graph 1 of 64 \(index 0\) has %d points, not 2 to 32$" % GARBAGE_COUNT
# Stale slots as the plug-in saves them, after the points in use: whatever
# a deletion, a reset or a loaded block left there, out of every range.
STALE_GRAPH = [(0, 255), (100, 40), (511, 0)]
STALE = block({0: (STALE_GRAPH + [(-32768, 32767), (600, -1), (511, 0), (5, 5)], 3),
               63: (DIAGONAL + [(-1, -1)] * 30, 2)})
# A block that is whole but for one graph's record, given to each of the
# block options: the option, the record that breaks it, and why, as the
# message must tell it (graphs counted from 1, as the editor's title counts
# them, with the index beside).
BROKEN = [
    ("0 points", "--open", 2, DIAGONAL, 0, r"graph 3 of 64 \(index 2\) has 0 points, not 2 to 32$"),
    ("33 points", "--save-on-exit", 0, DIAGONAL, 33, r"graph 1 of 64 \(index 0\) has 33 points, not 2 to 32$"),
    ("the first x 1", "--project", 1, [(1, 255), (511, 0)], 2,
     r"graph 2 of 64 \(index 1\): point 1 of 2 at x = 1, not at the left edge x = 0$"),
    ("x not increasing", "--project", 9, [(0, 255), (300, 10), (300, 20), (511, 0)], 4,
     r"graph 10 of 64 \(index 9\): point 3 of 4 at x = 300, not right of point 2 at x = 300$"),
    ("y 256", "--open", 40, [(0, 255), (200, 256), (511, 0)], 3,
     r"graph 41 of 64 \(index 40\): point 2 of 3 at y = 256, not in 0 to 255$"),
    ("the last x 510, in the last graph", "--save-on-exit", 63, [(0, 255), (510, 0)], 2,
     r"graph 64 of 64 \(index 63\): its last point, 2 of 2, at x = 510, not at the right edge x = 511$"),
]
# The one a block changed while the preview runs turns into.
SWAPPED_IN = BROKEN[-1]


def broken(wrong):
    """examples/shapes.block with one record broken."""
    return with_record(SHAPES, *wrong[2:5])


def broken_why(wrong):
    return r"not a project block: " + wrong[5]


def refused_block_case(name, option, content, why):
    """A block option given a file that is not a block: refused, naming it
    and why, and the file kept."""
    return ("%s on %s refuses and keeps it" % (option, name), {"bad.block": content}, [option, "@bad.block"], 2,
            r"^{program}: %s {@bad.block}: %s" % (option, why), {})


def PNG(data):
    """In "after": a picture of the two windows, an editor's size and more
    across and twice that down, in more than a few colours, as any PNG
    reader reads it."""
    width, height, rows = read_png(data)
    colours = {row[i:i + 3] for row in rows[::8] for i in range(0, len(row), 3)}
    return width >= 512 and height >= 2 * 256 and len(colours) > 3


def moving_folder(folder, name, new_name):
    """Lua that moves the folder name to new_name on the script's first run."""
    return "if not moved then moved = assert(os.rename([[%s]], [[%s]])) end\n" % (
        wine_path(os.path.join(folder, name)), wine_path(os.path.join(folder, new_name)))


def script_moving_folder(name, new_name):
    """A script that moves a folder away on its first run: a user tidying up
    while the preview runs."""
    return lambda folder: (moving_folder(folder, name, new_name) + "return 1\n").encode()


def reads_graph(points):
    """In "after": the default script's output on a frame of graph 1 with
    these points, read at 512 points."""
    def reads(data):
        lines = data.decode().splitlines(keepends=True)
        return (lines[0].startswith("runtime ") and lines[1].startswith("frame ") and lines[2] == "graph 0\n"
                and lines[3:] == ["value %.17g\n" % v for v in plotted(points)])
    return reads


# As after start-up: the diagonal.
reads_diagonal = reads_graph(DIAGONAL)


def script_overwriting(name, text):
    """A script that, while the preview runs, puts text in place of the file
    name: a user's editor saving over it, say."""
    def make(folder):
        path = wine_path(os.path.join(folder, name))
        return ('local f = assert(io.open([[%s]], "wb"))\nf:write("%s")\nf:close()\nreturn 1\n'
                % (path, text.replace("\n", "\\n"))).encode()
    return make


def script_copying(source, name):
    """A script that, while the preview runs, puts the bytes of the file
    source in place of the file name: another program saving over it."""
    def make(folder):
        return ('if not copied then\n'
                '    local s = assert(io.open([[%s]], "rb"))\n'
                '    local f = assert(io.open([[%s]], "wb"))\n'
                '    f:write(s:read("*a"))\n    f:close()\n    s:close()\n    copied = true\nend\nreturn 1\n'
                % (wine_path(os.path.join(folder, source)), wine_path(os.path.join(folder, name)))).encode()
    return make


BOTH, PROGRAM = "both", "program"

# (name, files before, arguments, exit status, message, files after where
# they differ from before[, which ways in]).
#
# Arguments "@name" are a file in the case's folder: typed as name to
# run.sh, started in that folder, and given in Windows form to the program;
# "%name" is a file of the build's fixtures (for the program alone).
# The message is a regular expression that must match exactly one line on
# the terminal, None for none at all; in it "{@name}" stands for the file's
# path as the reader sees it (Unix form from run.sh, Windows form from the
# program), "{program}" for the program's prefix ("preview" through run.sh,
# "rivo_host" alone) and "{command}" for what the user ran.
# Through run.sh the picture goes to shot.png unless a case names its own:
# expected after every run that started the preview.
CASES = [
    # Block files that are not blocks, the sizes next to a block's among
    # them: refused before the start and kept.
    ("--project on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--project", "@notes.txt"], 2,
     r"^{program}: --project {@notes.txt}: not a project block \(19 bytes; a project block is 8448\)$", {}),
    ("--save-on-exit on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--save-on-exit", "@notes.txt"], 2,
     r"^{program}: --save-on-exit {@notes.txt}: not a project block \(19 bytes", {}),
    ("--save-on-exit on a file a byte short of a block refuses and keeps it",
     {"short.block": SHAPES[:-1]}, ["--save-on-exit", "@short.block"], 2,
     r"^{program}: --save-on-exit {@short.block}: not a project block \(8447 bytes; a project block is 8448\)$", {}),
    ("--project on a file a byte longer than a block refuses and keeps it",
     {"long.block": SHAPES + b"\n"}, ["--project", "@long.block"], 2,
     r"^{program}: --project {@long.block}: not a project block \(8449 bytes", {}),
    ("--open on a file a byte short of a block refuses",
     {"short.block": SHAPES[:-1]}, ["--open", "@short.block"], 2,
     r"^{program}: --open {@short.block}: not a project block \(8447 bytes", {}),
    ("--open on a file a byte longer than a block refuses",
     {"long.block": SHAPES + b"\n"}, ["--open", "@long.block"], 2,
     r"^{program}: --open {@long.block}: not a project block \(8449 bytes", {}),
    # A block's size with garbage in it, and blocks with one record wrong:
    # refused, naming the first wrong graph, and kept.
    *[refused_block_case("8448 bytes of garbage", option, GARBAGE, GARBAGE_WHY)
      for option in ("--open", "--project", "--save-on-exit")],
    *[refused_block_case("a block with one graph wrong (%s)" % wrong[0], wrong[1], broken(wrong), broken_why(wrong))
      for wrong in BROKEN],
    # A block's size with garbage in it, and blocks with one record wrong:
    # refused, naming the first wrong graph, and kept.
    ("--open of a missing file refuses",
     {}, ["--open", "@missing.block"], 2, r"^{program}: --open {@missing.block}: no such file$", {}),
    ("--open of a folder refuses",
     {"folder/keep": b"x"}, ["--open", "@folder"], 2, r"^{program}: --open {@folder}: a folder", {}),
    ("--save-on-exit into a missing folder refuses",
     {}, ["--save-on-exit", "@no/such/dir/x.block"], 2,
     r"^{program}: --save-on-exit {@no/such/dir/x.block}: its folder does not exist$", {}),
    ("--project with --open refuses",
     {"shapes.block": SHAPES}, ["--project", "@shapes.block", "--open", "@shapes.block"], 2,
     r"^{program}: --project is --open and --save-on-exit for one file; give either it or them$", {}),
    # Scripts.
    ("--script of a missing file refuses",
     {}, ["--script", "@missing.lua"], 2, r"^{program}: --script {@missing.lua}: no such file$", {}),
    ("--script of a folder refuses",
     {"folder/keep": b"x"}, ["--script", "@folder"], 2, r"^{program}: --script {@folder}: a folder, not a file$", {}),
    # What the preview writes: the output and the picture.
    ("--output into a missing folder refuses",
     {}, ["--output", "@no/dir/out.txt"], 2, r"^{program}: --output {@no/dir/out.txt}: its folder does not exist$",
     {}),
    ("--output naming a folder refuses",
     {"folder/keep": b"x"}, ["--output", "@folder"], 2, r"^{program}: --output {@folder}: a folder", {}),
    ("--output on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--output", "@notes.txt"], 2,
     r"^{program}: --output {@notes.txt}: not an earlier output of the script; left as it is$", {}),
    ("--output naming the script refuses and keeps the script",
     {"mine.lua": b"return 1\n"}, ["--script", "@mine.lua", "--output", "@mine.lua"], 2,
     r"^{program}: --output {@mine.lua}: that file is one the preview reads$", {}),
    ("--screenshot on a text file refuses and keeps it",
     {"notes.txt": NOTES}, ["--screenshot", "@notes.txt"], 2,
     r"^{program}: --screenshot {@notes.txt}: not a PNG picture; left as it is$", {}),
    ("--output on a file shorter than an output's first word refuses and keeps it",
     {"out.txt": b"runti"}, ["--output", "@out.txt"], 2,
     r"^{program}: --output {@out.txt}: not an earlier output of the script; left as it is$", {}),
    ("--screenshot on a file shorter than a PNG signature refuses and keeps it",
     {"shot.png": b"\x89PNG\r"}, ["--screenshot", "@shot.png"], 2,
     r"^{program}: --screenshot {@shot.png}: not a PNG picture; left as it is$", {}),
    ("--screenshot into a missing folder refuses",
     {}, ["--screenshot", "@no/dir/shot.png"], 2,
     r"^{program}: --screenshot {@no/dir/shot.png}: its folder does not exist$", {}),
    ("--screenshot naming the project block refuses and keeps the block",
     {"shapes.block": SHAPES}, ["--project", "@shapes.block", "--screenshot", "@shapes.block"], 2,
     r"^{program}: --screenshot {@shapes.block}: that file is one the preview reads$", {}),
    ("--output and --screenshot naming one new file refuse",
     {}, ["--output", "@out.txt", "--screenshot", "@out.txt"], 2,
     r"^{program}: --output and --screenshot name the same file {@out.txt}$", {}),
    # The command line itself.
    ("an unknown option refuses",
     {}, ["--projcet", "@x.block"], 2, r"^{command}: unknown option --projcet \(see --help\)$", {}),
    ("an option without its file refuses",
     {"notes.txt": NOTES}, ["--open", "--project", "@notes.txt"], 2,
     r"^{command}: --open needs a file \(see --help\)$", {}),
    ("--project at the end without its file refuses",
     {}, ["--project"], 2, r"^{command}: --project needs a file \(see --help\)$", {}),
    # Failures while it runs: reported, status 1, nothing of the user's lost.
    ("a script that does not compile: the error, status 1",
     {"bad.lua": BAD_SCRIPT}, ["--script", "@bad.lua"], 1,
     r"^{program}: the script {@bad.lua} did not load: bad\.lua:1: ", {}),
    ("a script that raises an error on a frame: the error, status 1",
     {"boom.lua": FAILING_SCRIPT}, ["--script", "@boom.lua"], 1,
     r"^{program}: the script {@boom.lua} failed on frame 1: boom\.lua:1: boom$", {}),
    ("a block changed to something else while it runs is not saved over",
     {"work.block": SHAPES, "change.lua": script_overwriting("work.block", CHANGED)},
     ["--project", "@work.block", "--script", "@change.lua"], 1,
     r"^{program}: cannot save the project block to {@work.block}: not a project block \(16 bytes",
     {"work.block": CHANGED.encode()}),
    ("a block replaced by one with a wrong graph while it runs is not saved over",
     {"work.block": SHAPES, "other.block": broken(SWAPPED_IN),
      "swap.lua": script_copying("other.block", "work.block")},
     ["--project", "@work.block", "--script", "@swap.lua"], 1,
     r"^{program}: cannot save the project block to {@work.block}: " + broken_why(SWAPPED_IN),
     {"work.block": broken(SWAPPED_IN)}),
    ("an output whose folder goes away while it runs fails the run",
     {"out/keep.txt": b"x", "move.lua": script_moving_folder("out", "gone")},
     ["--script", "@move.lua", "--output", "@out/out.txt"], 1,
     r"^{program}: cannot write the script's output to {@out/out.txt}$",
     {"out/keep.txt": None, "gone/keep.txt": b"x"}),
    ("a plug-in that does not start fails the run, and its block is not saved",
     {"shapes.block": SHAPES}, ["--save-on-exit", "@shapes.block", "%refusing_plugin.auf"], 1,
     r"^{program}: the plug-in did not start \(its start-up callback returned 0\)$", {}, PROGRAM),
    ("a plug-in file that is no plug-in fails the run",
     {"notes.txt": NOTES}, ["@notes.txt"], 1, r"^{program}: cannot load the plug-in {@notes.txt}$", {}, PROGRAM),
    ("a Lua runtime named but missing fails the run",
     {}, ["--lua", "@missing.dll"], 1, r"^{program}: no Lua runtime, scripts are off: {@missing.dll}$", {},
     PROGRAM),
    # What works: blocks opened and saved, earlier outputs replaced.
    ("--project on a block opens it and saves it back the same; an earlier output is replaced",
     {"shapes.block": SHAPES, "out.txt": b"runtime Lua 5.1\nframe 7\ngraph 3\n"},
     ["--project", "@shapes.block", "--output", "@out.txt"], 0, None,
     {"out.txt": lambda data: data.startswith(b"runtime Lua 5.1\nframe 1\ngraph 0\nvalue ")}),
    ("--project on a new file saves the block there; earlier outputs and pictures are replaced",
     {"out.txt": b"frame 7\ngraph 3\n", "shot.png": b"\x89PNG\r\n\x1a\n"},
     ["--project", "@new.block", "--output", "@out.txt", "--screenshot", "@shot.png"], 0, None,
     {"new.block": DEFAULT_BLOCK, "shot.png": PNG, "out.txt": reads_diagonal}),
    ("--project on a block with stale slots opens it and saves it back the same, stale slots and all",
     {"stale.block": STALE}, ["--project", "@stale.block", "--output", "@out.txt"], 0, None,
     {"out.txt": reads_graph(STALE_GRAPH)}),
    ("a save leaves a file named like its temporary file alone",
     {"new.block.partial": NOTES}, ["--save-on-exit", "@new.block"], 0, None, {"new.block": DEFAULT_BLOCK}),
    ("a block read through the plug-in in the middle of every column",
     {"sawtooth.block": SAWTOOTH, "columns.lua": COLUMNS_SCRIPT},
     ["--open", "@sawtooth.block", "--script", "@columns.lua", "--output", "@out.txt"], 0, None,
     {"out.txt": lambda data: b"\ntext columns read wrong: 0\n" in data}),
]

# One case of each kind on the shipped 32-bit file: refused, a failure
# while it runs, success.
I686_CASES = ["--save-on-exit on a file a byte short of a block refuses and keeps it",
              "--project on 8448 bytes of garbage refuses and keeps it",
              "--project on a block with one graph wrong (x not increasing) refuses and keeps it",
              "--screenshot on a file shorter than a PNG signature refuses and keeps it",
              "--project on a block with stale slots opens it and saves it back the same, stale slots and all",
              "a block changed to something else while it runs is not saved over",
              "--project on a new file saves the block there; earlier outputs and pictures are replaced",
              "a block read through the plug-in in the middle of every column"]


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


def displays_started_by(marker):
    """The virtual displays still running that a run tagged with marker (in
    its environment, as RIVO_TEST_RUN) started: run.sh's, found among those
    of other runs going on at the same time."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as file:
                fields = file.read().split()
            if fields[1] != "(Xvfb)" or fields[2] == "Z":
                continue
            with open("/proc/%s/environ" % pid, "rb") as file:
                if ("RIVO_TEST_RUN=%s" % marker).encode() in file.read().split(b"\0"):
                    found.add(int(pid))
        except OSError:
            pass
    return found


def build_of(arch):
    return os.path.join(ROOT, "build", "win64" if arch == "x86_64" else "win32")


def run_case(work, arch, way, case):
    name, files, arguments, status, pattern, after = case[:6]
    folder = os.path.realpath(os.path.join(work, "%s-%s-%s" % (way, arch, re.sub(r"\W+", "-", name)[:48])))
    os.makedirs(folder)
    make_files(folder, files)
    before = read_files(folder)
    after = dict(after)
    if way == "run":
        # The paths as a user types them, relative to the folder.
        typed = [a[1:] if a.startswith("@") else a for a in arguments]
        command = ["bash", os.path.join(ROOT, "scripts", "run.sh"), "--" + arch, "--headless",
                   "--screenshot", "shot.png"] + typed
        cwd = folder
        if status != 2 and "--screenshot" not in arguments:
            after["shot.png"] = PNG

        def path(name):
            return os.path.join(folder, name)
        program, refuser = "preview", r"run\.sh"
    else:
        places = {"@": folder, "%": os.path.join(build_of(arch), "fixtures")}
        given = [wine_path(os.path.join(places[a[0]], a[1:])) if a[:1] in places else a for a in arguments]
        if "--lua" not in arguments:
            given = ["--lua", wine_path(os.path.join(build_of(arch), "fixtures", "lua51.dll"))] + given
        command = ["bash", os.path.join(ROOT, "scripts", "wine-run.sh"), "win64" if arch == "x86_64" else "win32",
                   os.path.join(build_of(arch), "bin", "rivo_host.exe"), "--exit-when-idle"] + given
        cwd = ROOT

        def path(name):
            return wine_path(os.path.join(folder, name))
        program = refuser = "rivo_host"
    if pattern is not None:
        pattern = re.sub(r"\{@([^}]*)\}", lambda match: re.escape(path(match.group(1))), pattern)
        pattern = pattern.replace("{program}", program).replace("{command}", refuser)
    try:
        result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=600,
                                env=dict(os.environ, RIVO_TEST_RUN=folder))
    except subprocess.TimeoutExpired:
        raise Failure("did not end within 600 s")
    # Whatever way run.sh ends, it stops the virtual display it started.
    left = displays_started_by(folder)
    if way == "run" and left:
        for pid in left:
            os.kill(pid, 15)
        raise Failure("run.sh left its virtual display running (Xvfb, process %s)" % sorted(left))
    check(folder, before, status, pattern, after, result, " ".join(arguments))


def run_repeated_failures(work):
    """A script that fails the same way on every frame, and an output that
    cannot be written on any, are each reported once however many frames
    run: keys on the plug-in window render frame after frame."""
    folder = os.path.join(work, "program-x86_64-repeated-failures")
    os.makedirs(folder)
    runs = os.path.join(folder, "runs.txt")
    script = os.path.join(folder, "again.lua")
    with open(script, "w") as file:
        file.write(moving_folder(folder, "out", "gone") +
                   'runs = (runs or 0) + 1\nlocal f = assert(io.open([[%s]], "w"))\n'
                   'f:write(runs)\nf:close()\nerror("same every time")\n' % wine_path(runs))
    os.makedirs(os.path.join(folder, "out"))
    log = os.path.join(folder, "host.log")
    preview = Preview(build_of("x86_64"), log, "--script", wine_path(script),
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
    printed once while it runs, and run.sh ends with status 1. A picture
    asked for is taken once the first frame shows, and the preview goes on."""
    folder = os.path.join(work, "run-x86_64-interactive")
    os.makedirs(folder)
    files = {"boom.lua": FAILING_SCRIPT, "shapes.block": SHAPES}
    make_files(folder, files)
    output = os.path.join(folder, "out.txt")
    picture = os.path.join(folder, "shot.png")
    process = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--script", "boom.lua",
                                "--project", "shapes.block", "--output", "out.txt", "--screenshot", "shot.png"],
                               cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        plugin = poll("the plug-in window", lambda: find_window(r" \[[0-9]+/64\]$"), 300)
        # Closed the way a user closes it, once it has rendered and failed
        # and the picture is there.
        poll("the first frame", lambda: (read_output(output)["error"] is not None, read_output(output)))
        poll("the picture", lambda: (os.path.exists(picture), os.listdir(folder)))
        xdotool("windowfocus", "--sync", plugin, "key", "alt+F4")
        stdout, stderr = process.communicate(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    result = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    check(folder, files, 1, r"^preview: the script \S*/boom\.lua failed on frame 1: boom\.lua:1: boom$",
          {"out.txt": lambda data: b"error boom.lua:1: boom\n" in data, "shot.png": PNG}, result, "interactive")


def run_help():
    """Every option run.sh and the program take is in their --help and in
    the README: run.sh's from its option loop, the program's from the
    comparisons that read its command line."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    with open(os.path.join(ROOT, "scripts", "run.sh")) as file:
        loop = file.read().split("while [ $# -gt 0 ]; do", 1)[1].split("\ndone", 1)[0]
    run_options = set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)(?=\s*[|)])", loop))
    with open(os.path.join(ROOT, "host", "options.cpp")) as file:
        program_options = set(re.findall(r'wcscmp\(option, L"(-[^"]+)"\)', file.read()))
    run_help_text = subprocess.run(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--help"],
                                   capture_output=True, text=True, check=True).stdout
    program_help_text = subprocess.run(
        ["bash", os.path.join(ROOT, "scripts", "wine-run.sh"), "win64",
         os.path.join(build_of("x86_64"), "bin", "rivo_host.exe"), "--help"],
        capture_output=True, text=True, check=True).stdout
    missing = []
    for who, found, text in (("run.sh", run_options, run_help_text), ("rivo_host", program_options,
                                                                      program_help_text)):
        if len(found) < 5:
            raise Failure("%s: found only %s among its options; the test reads them wrongly" % (who, found))
        for option in sorted(found):
            word = r"(?<![\w-])%s(?![\w-])" % re.escape(option)
            if not re.search(word, text):
                missing.append("%s %s: not in its --help" % (who, option))
            if not re.search(r"`[^`\n]*%s[^`\n]*`" % word, readme):
                missing.append("%s %s: not in README.md" % (who, option))
    if missing:
        raise Failure("\n".join(missing))


def wine(arch, *what):
    """wine-run.sh's prefix-wide commands (--keep, --end) for arch."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "wine-run.sh"), "win64" if arch == "x86_64" else "win32"]
                   + list(what), check=True)


def main():
    work, arches = sys.argv[1], sys.argv[2:] or ["x86_64"]
    results = []
    printing = threading.Lock()

    def attempt(label, case):
        if not selected(label):
            return
        try:
            case()
            outcome = (True, "ok:   %s" % label)
        except (Failure, subprocess.CalledProcessError) as failure:
            outcome = (False, "FAIL: %s\n      %s" % (label, str(failure).replace("\n", "\n      ")))
        with printing:
            results.append(outcome[0])
            print(outcome[1], flush=True)

    # The table's runs, by the way they start the preview.
    runs = {"run": {arch: [] for arch in arches}, "program": []}
    for arch in arches:
        for case in CASES:
            if arch == "i686" and case[0] not in I686_CASES:
                continue
            ways = ["run", "program"] if (case[6:] or [BOTH])[0] == BOTH else ["program"]
            for way in ways:
                label = "%s %s: %s" % ("run.sh" if way == "run" else "rivo_host", arch, case[0])
                run = functools.partial(attempt, label, functools.partial(run_case, work, arch, way, case))
                (runs["run"][arch] if way == "run" else runs["program"]).append(run)

    # The program alone: a few at a time in the stage's display, each
    # architecture's Wine kept running meanwhile. No run sends input there.
    for arch in arches:
        wine(arch, "--keep")
    try:
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            list(pool.map(lambda run: run(), runs["program"]
                          + [functools.partial(attempt, "every option of run.sh and of the program in its --help"
                                               " and in the README", run_help)]))
    finally:
        for arch in arches:
            wine(arch, "--end")

    # Through run.sh, each run in a virtual display of its own. Wine runs in
    # one display at a time, so one architecture's runs go one after another;
    # the two architectures, each with a Wine of its own, side by side.
    with concurrent.futures.ThreadPoolExecutor(len(arches)) as pool:
        list(pool.map(lambda stream: [run() for run in stream], runs["run"].values()))

    # Input sent to the stage's display: alone.
    if "x86_64" in arches:
        attempt("rivo_host x86_64: failures repeated on every frame are reported once",
                lambda: run_repeated_failures(work))
        attempt("run.sh x86_64 with a display: a script error printed, status 1",
                lambda: run_interactive_failure(work))
    return finish(results, "run.sh and the preview on wrong input")


if __name__ == "__main__":
    sys.exit(main())
