#!/usr/bin/env python3
"""The preview driven the way a user's hand drives it: real X input events
(xdotool) on the program's windows under Wine, in the X display given by
DISPLAY, with the real lua51.dll.

    preview_test.py BUILD WORK

BUILD is the x86_64 cross build (its bin/ and fixtures/), WORK an empty
folder for the files the runs write. Runs of the program:

1. editing: a Ctrl-click inserts a point, a press-drag-release moves it,
   also while the pointer is outside the window (the editor's mouse capture
   must hold and the release outside must end the drag), arrow keys, Delete
   and a menu command switch and reset graphs and the title follows; after
   each step the default script's output must show exactly what the graph
   model gives for the expected points, and the block saved on exit must be
   the expected 8448 bytes;
2. that block opened in a new process: the script reads it on the first
   frame, and the block saved on exit is the same;
3. the README's example script, which must read the numbers the README
   promises;
4. the opacity and size examples over t = 0, 1/100, ..., 1 with the
   shaped graphs of examples/shapes.block, through the plug-in file and
   through a copy of it under another name that the host runs instead (no
   rivo_grapheditor.auf in the process: the copy works on its own, found by
   its own name in the loading line, as the read-me says of a renamed file);
5. the per-pixel example with Lua 5.1's and with LuaJIT's lua51.dll: the
   runtime the output names, rivo_grapheditor.jit's getvalue the C function
   or the FFI way, and graph 1's tone of every brightness;
6. every example run as the preview's own script, under both runtimes: it
   shows what it does (the opacity and the size over the object's time, the
   tone curve on a grey ramp), in its output and drawn in the picture.

Every wait is a bounded poll; a step that does not show its effect in time
fails with what was seen instead.
"""
import os
import re
import shutil
import subprocess
import sys
import struct
import time
import zlib

sys.dont_write_bytecode = True  # nothing written beside the tests
from project_block import BLOCK_SIZE, DIAGONAL, block, describe, graphs_of

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT = 60        # seconds for any one effect to show
START_LIMIT = 120  # seconds for a program start under Wine

TITLE = "グラフエディタ [%d/64]"


class Failure(Exception):
    pass


# RIVO_TEST_ONLY=REGEX runs only the cases whose names it matches (searched,
# as re.search does), in each runner of the preview stage. A runner whose
# cases it all leaves out exits with this status, so that the stage can tell
# a runner that had nothing to run from one that failed.
NONE_SELECTED = 5


def selected(name):
    return re.search(os.environ.get("RIVO_TEST_ONLY", ""), name) is not None


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# --- The graph model's arithmetic, as scripts see it -----------------------

def evaluate(points, position):
    """The graph's value (0..255) at a position, in integer arithmetic that
    truncates toward zero."""
    if position < 0:
        return 255 - points[0][1]
    if position >= 512:
        return 255 - points[-1][1]
    i = 0
    while i < len(points) - 1 and position >= points[i + 1][0]:
        i += 1
    if i == len(points) - 1:
        i -= 1
    (x0, y0), (x1, y1) = points[i], points[i + 1]
    product, width = (y0 - y1) * (position - x0), x1 - x0
    quotient = abs(product) // width
    return 255 - y0 + (quotient if product >= 0 else -quotient)


def getvalue(points, t):
    return evaluate(points, int(t * 511)) / 255  # int() truncates like C


def plotted(points):
    """What the default script returns: the graph at t = i / 511."""
    return [getvalue(points, i / 511) for i in range(512)]


# --- What the program shows -------------------------------------------------

def read_output(path):
    """The script's latest output: frame, graph and the numbers it read."""
    result = {"runtime": None, "frame": 0, "graph": None, "values": [], "texts": [], "error": None}
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            lines = file.read().splitlines()
    except FileNotFoundError:
        return result
    for line in lines:
        key, _, rest = line.partition(" ")
        if key in ("frame", "graph"):
            result[key] = int(rest)
        elif key == "value":
            result["values"].append(float(rest))
        elif key == "text":
            result["texts"].append(rest)
        elif key in ("error", "runtime"):
            result[key] = rest
    return result


def read_png(data, pixels=True):
    """A PNG file's width, height and rows of red, green, blue bytes, read as
    a strict reader does: the signature, every chunk's CRC, an 8-bit RGB
    header, the zlib stream of the IDAT chunks whole (its Adler-32 too) and
    as long as the rows; then each row's filter undone (unless pixels is
    false, when the rows are left out)."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise Failure("not a PNG file: it begins %r" % data[:8])
    chunks, at = [], 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length or data[at + 8 + length:at + 12 + length] != struct.pack(">I", zlib.crc32(kind + body)):
            raise Failure("PNG chunk %r at byte %d: cut short or its CRC wrong" % (kind, at))
        chunks.append((kind, body))
        at += 12 + length
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise Failure("PNG chunks %s: not IHDR first and IEND last" % [kind for kind, _ in chunks])
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, interlace) != (8, 2, 0):
        raise Failure("PNG of depth %d, colour type %d, interlace %d: not 8-bit RGB" % (depth, colour, interlace))
    try:
        raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    except zlib.error as error:
        raise Failure("PNG image data: %s" % error)
    stride = 3 * width
    if len(raw) != height * (1 + stride):
        raise Failure("PNG image data of %d bytes for %d x %d" % (len(raw), width, height))
    if not pixels:
        return width, height, None
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (1 + stride)], bytearray(raw[y * (1 + stride) + 1:(y + 1) * (1 + stride)])
        for i in range(stride):
            left = row[i - 3] if i >= 3 else 0
            corner = above[i - 3] if i >= 3 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + above[i]) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + above[i]) // 2) & 255
            elif kind == 4:
                guess = left + above[i] - corner
                near = min((abs(guess - left), 0, left), (abs(guess - above[i]), 1, above[i]),
                           (abs(guess - corner), 2, corner))
                row[i] = (row[i] + near[2]) & 255
            elif kind != 0:
                raise Failure("PNG row %d: unknown filter %d" % (y, kind))
        rows.append(bytes(row))
        above = row
    return width, height, rows


def poll(what, probe, limit=LIMIT):
    """Calls probe until it returns (True, _) or the limit passes."""
    deadline = time.monotonic() + limit
    while True:
        done, seen = probe()
        if done:
            return seen
        if time.monotonic() > deadline:
            raise Failure("%s: not within %d s; saw %s" % (what, limit, seen))
        time.sleep(0.1)


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                          capture_output=True, text=True).stdout.strip()


def find_window(pattern):
    found = subprocess.run(["xdotool", "search", "--name", pattern],
                           capture_output=True, text=True).stdout.split()
    return (bool(found), found[0] if found else None)


def window_name(window):
    return xdotool("getwindowname", window)


def geometry(window):
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


class Preview:
    """One run of rivo_host; its windows once they are there."""

    def __init__(self, build, log, *options, runtime="", environment=None):
        self.log = open(log, "w")
        program = os.path.join(build, "bin", "rivo_host.exe")
        lua = wine_path(os.path.join(build, "fixtures", runtime, "lua51.dll"))
        self.process = subprocess.Popen(
            ["bash", os.path.join(ROOT, "scripts", "wine-run.sh"), "win64", program,
             "--lua", lua] + list(options),
            stdout=self.log, stderr=subprocess.STDOUT, cwd=ROOT, env=dict(os.environ, **(environment or {})))

    def wait_for_windows(self):
        self.plugin = poll("the plug-in window", lambda: find_window(r" \[[0-9]+/64\]$"), START_LIMIT)
        poll("the script window", lambda: find_window("^Script: "), START_LIMIT)
        # The X window holds Wine's own frame, caption and menu bar around
        # the 512 x 256 editor: equal borders left, right and below.
        x, y, width, height = geometry(self.plugin)
        border = (width - 512) // 2
        self.editor = (x + border, y + height - border - 256)

    def at(self, x, y):
        """Screen position of an editor position, inside or outside it."""
        return self.editor[0] + x, self.editor[1] + y

    def wait_for_exit(self, limit=LIMIT):
        try:
            return self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            # What the screen showed instead, for whoever reads the failure.
            shot = os.path.splitext(self.log.name)[0] + "-not-ended.png"
            subprocess.run(["import", "-window", "root", shot], capture_output=True)
            raise Failure("the program did not end within %d s (the screen then: %s)" % (limit, shot))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def expect_frame(output, graph, points, after=0, what=None):
    """Waits until a frame after the given one shows the script reading
    graph with exactly the values of points; returns that frame."""
    want = plotted(points)

    def probe():
        seen = read_output(output)
        done = (seen["frame"] > after and seen["graph"] == graph and seen["values"] == want
                and seen["error"] is None)
        mismatch = [(i, round(v * 255, 3), round(w * 255, 3))
                    for i, (v, w) in enumerate(zip(seen["values"], want)) if v != w][:4]
        return done, "frame %d, graph %s, %d values, first differences (i, read, expected) %s, error %s" % (
            seen["frame"], seen["graph"], len(seen["values"]), mismatch, seen["error"])

    poll(what or "graph %d read as %s" % (graph, points), probe)
    return read_output(output)["frame"]


def expect_title(window, number):
    want = TITLE % number
    poll("title %s" % want, lambda: (window_name(window) == want, window_name(window)))


def expect_file(path, want, what):
    with open(path, "rb") as file:
        data = file.read()
    if data != want:
        raise Failure("%s: expected\n%s\nfound (%d bytes)\n%s" % (
            what, describe(want), len(data), describe(data) if len(data) == BLOCK_SIZE else data[:64]))


# --- The runs ---------------------------------------------------------------

def run_editing(build, work):
    """Mouse, keys and menu on the real windows; the script follows live."""
    output = os.path.join(work, "editing.txt")
    saved = os.path.join(work, "editing.block")
    preview = Preview(build, os.path.join(work, "editing.log"),
                      "--output", wine_path(output), "--save-on-exit", wine_path(saved))
    try:
        preview.wait_for_windows()
        plugin = preview.plugin
        expect_title(plugin, 1)
        frame = expect_frame(output, 0, DIAGONAL, what="the first frame reads the diagonal")
        xdotool("windowfocus", "--sync", plugin)

        # Ctrl-click on empty space inserts a point where it was clicked.
        xdotool("mousemove", *preview.at(200, 100), "keydown", "ctrl", "click", 1, "keyup", "ctrl")
        frame = expect_frame(output, 0, [(0, 255), (200, 100), (511, 0)], frame,
                             "Ctrl-click at (200, 100) inserts a point")

        # Press on it, drag inside the editor...
        xdotool("mousemove", *preview.at(200, 100), "mousedown", 1)
        xdotool("mousemove", *preview.at(300, 50))
        frame = expect_frame(output, 0, [(0, 255), (300, 50), (511, 0)], frame,
                             "dragging the point to (300, 50)")
        # ...out of the window, up and left between the host's windows: the
        # editor keeps the mouse, and the model clamps the point...
        xdotool("mousemove", *preview.at(-40, -60))
        frame = expect_frame(output, 0, [(0, 255), (1, 0), (511, 0)], frame,
                             "dragging outside, left of and above the editor")
        xdotool("mousemove", *preview.at(700, 64))
        frame = expect_frame(output, 0, [(0, 255), (510, 64), (511, 0)], frame,
                             "dragging outside, right of the editor")
        # ...and the release out there ends the drag: moving back in with the
        # button up moves nothing (checked when graph 1 is shown again).
        xdotool("mouseup", 1)
        xdotool("mousemove", *preview.at(100, 200))

        # Right arrow: graph 2, in the title and in what the script reads.
        xdotool("key", "Right")
        expect_title(plugin, 2)
        frame = expect_frame(output, 1, DIAGONAL, frame, "Right arrow shows graph 2")
        xdotool("mousemove", *preview.at(100, 30), "keydown", "ctrl", "click", 1, "keyup", "ctrl")
        frame = expect_frame(output, 1, [(0, 255), (100, 30), (511, 0)], frame,
                             "Ctrl-click on graph 2 inserts a point")
        # Delete resets the shown graph.
        xdotool("key", "Delete")
        frame = expect_frame(output, 1, DIAGONAL, frame, "Delete resets graph 2")

        # The help menu's "previous graph" item, chosen with the keyboard:
        # F10 selects the menu bar, Down opens the menu on its first item,
        # and two more steps (past the separator) reach the fourth item.
        xdotool("key", "F10", "Down", "Down", "Down", "Return")
        expect_title(plugin, 1)
        frame = expect_frame(output, 0, [(0, 255), (510, 64), (511, 0)], frame,
                             "the menu's previous-graph item shows graph 1, as the drag left it")
        # Left arrow on graph 1 stays there, and still repaints.
        xdotool("key", "Left")
        frame = expect_frame(output, 0, [(0, 255), (510, 64), (511, 0)], frame,
                             "Left arrow on graph 1 keeps graph 1")
        expect_title(plugin, 1)

        # Alt+F4 closes the program, which saves the block on its way out.
        xdotool("windowfocus", "--sync", plugin, "key", "alt+F4")
        status = preview.wait_for_exit()
        if status != 0:
            raise Failure("the program ended with status %d" % status)
    finally:
        preview.stop()
    # Graph 2 was reset after the insertion: its third slot keeps the point
    # that the insertion moved up, as the model keeps stale slots.
    expect_file(saved, block({0: ([(0, 255), (510, 64), (511, 0)], 3),
                              1: ([(0, 255), (511, 0), (511, 0)], 2)}),
                "the block saved on exit")
    return saved


def run_reopen(build, work, saved):
    """The saved block in a new process: read on the first frame."""
    output = os.path.join(work, "reopen.txt")
    again = os.path.join(work, "reopen.block")
    preview = Preview(build, os.path.join(work, "reopen.log"), "--exit-when-idle",
                      "--open", wine_path(saved), "--save-on-exit", wine_path(again),
                      "--output", wine_path(output))
    try:
        status = preview.wait_for_exit(START_LIMIT)
    finally:
        preview.stop()
    if status != 0:
        raise Failure("the program ended with status %d" % status)
    expect_frame(output, 0, [(0, 255), (510, 64), (511, 0)], what="the opened block, read by the script")
    with open(saved, "rb") as file:
        expect_file(again, file.read(), "the block saved again")


def run_readme_example(build, work):
    """The README's example, as the README shows it, reads what it says."""
    example = os.path.join(ROOT, "examples", "getvalue.lua")
    with open(example, encoding="utf-8") as file:
        text = file.read()
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as file:
        if "```lua\n" + text + "```" not in file.read():
            raise Failure("README.md does not show examples/getvalue.lua as it is")
    output = os.path.join(work, "example.txt")
    preview = Preview(build, os.path.join(work, "example.log"), "--exit-when-idle",
                      "--script", wine_path(example), "--output", wine_path(output))
    try:
        status = preview.wait_for_exit(START_LIMIT)
    finally:
        preview.stop()
    seen = read_output(output)
    promised = [0, 63 / 255, 127 / 255, 191 / 255, 1]
    if status != 0 or seen["values"] != promised or seen["error"] is not None:
        raise Failure("the example read %s (error %s, status %d); the README promises %s" % (
            seen["values"], seen["error"], status, promised))


def shaped_graphs():
    """The points of each graph of examples/shapes.block."""
    with open(os.path.join(ROOT, "examples", "shapes.block"), "rb") as file:
        return graphs_of(file.read())


def run_shaping_examples(build, work):
    """The opacity and size examples, loaded by their own lines, read the
    shaped graphs 1 and 2 over the object's time."""
    shapes = os.path.join(ROOT, "examples", "shapes.block")
    graphs = shaped_graphs()
    ts = [k / 100 for k in range(101)]
    # Opacity: graph 1's value; size: graph 2's value on the example's own
    # range, 0 to 150 percent.
    want = [getvalue(graphs[0], t) for t in ts] + [150 * getvalue(graphs[1], t) for t in ts]
    copy = os.path.join(work, "copy", "rivo_grapheditor.dll")
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    shutil.copyfile(os.path.join(build, "bin", "rivo_grapheditor.auf"), copy)
    for name, plugin, renamed in (("the plug-in file", [], {}),
                                  ("a copy named rivo_grapheditor.dll", [wine_path(copy)],
                                   {"RIVO_PLUGIN_FILE": "rivo_grapheditor.dll"})):
        output = os.path.join(work, "examples-%d.txt" % len(plugin))
        preview = Preview(build, os.path.join(work, "examples-%d.log" % len(plugin)), "--exit-when-idle",
                          "--open", wine_path(shapes), "--script",
                          wine_path(os.path.join(ROOT, "tests", "preview", "examples.lua")),
                          "--output", wine_path(output), *plugin, environment=renamed)
        try:
            status = preview.wait_for_exit(START_LIMIT)
        finally:
            preview.stop()
        seen = read_output(output)
        wrong = [(i, seen["values"][i], want[i]) for i in range(min(len(want), len(seen["values"])))
                 if abs(seen["values"][i] - want[i]) > 1e-12]
        if status != 0 or len(seen["values"]) != len(want) or wrong or seen["error"] is not None:
            raise Failure("%s: %d values, error %s, status %d; first differences (i, read, expected) %s" % (
                name, len(seen["values"]), seen["error"], status, wrong[:4]))


def run_pixels_example(build, work):
    """The per-pixel example with each runtime's lua51.dll."""
    shapes = os.path.join(ROOT, "examples", "shapes.block")
    want = [getvalue(shaped_graphs()[0], k / 100) for k in range(101)]
    for runtime, name, door in (("", "Lua 5.1", "C function"), ("luajit", "LuaJIT 2.1", "FFI")):
        output = os.path.join(work, "pixels-%s.txt" % (runtime or "lua51"))
        preview = Preview(build, os.path.join(work, "pixels-%s.log" % (runtime or "lua51")), "--exit-when-idle",
                          "--open", wine_path(shapes), "--script",
                          wine_path(os.path.join(ROOT, "tests", "preview", "pixels.lua")),
                          "--output", wine_path(output), runtime=runtime)
        try:
            status = preview.wait_for_exit(START_LIMIT)
        finally:
            preview.stop()
        seen = read_output(output)
        if (status != 0 or seen["error"] is not None or not (seen["runtime"] or "").startswith(name)
                or seen["texts"] != [seen["runtime"], door] or seen["values"] != want):
            raise Failure("%s: runtime %s, texts %s, error %s, status %d, %d values (%s the expected)" % (
                name, seen["runtime"], seen["texts"], seen["error"], status, len(seen["values"]),
                "as" if seen["values"] == want else "not"))


PLOT_BLUE = b"\x00\x5a\xc8"  # the script window's plot line, RGB(0, 90, 200)


def run_examples_shown(build, work):
    """Each shipped example run as the preview's script, under Lua 5.1 and
    under LuaJIT, with the shaped graphs of examples/shapes.block: it shows
    what it does, the opacity and the size over the object's time and the
    tone curve on a grey ramp, and the picture of the windows has the plot
    drawn through them."""
    graphs = shaped_graphs()
    shown = {
        "opacity.lua": [getvalue(graphs[0], k / 100) for k in range(101)],
        "size.lua": [150 * getvalue(graphs[1], k / 100) for k in range(101)],  # percent, 0 to 150
        "pixels.lua": [getvalue(graphs[0], k / 511) for k in range(512)],  # a ramp black to white, toned
    }
    wrong = []
    for runtime in ("", "luajit"):
        for example, want in shown.items():
            name = "%s-%s" % (os.path.splitext(example)[0], runtime or "lua51")
            output, picture = os.path.join(work, name + ".txt"), os.path.join(work, name + ".png")
            preview = Preview(build, os.path.join(work, name + ".log"), "--exit-when-idle",
                              "--open", wine_path(os.path.join(ROOT, "examples", "shapes.block")),
                              "--script", wine_path(os.path.join(ROOT, "examples", example)),
                              "--output", wine_path(output), "--screenshot", wine_path(picture), runtime=runtime)
            try:
                status = preview.wait_for_exit(START_LIMIT)
            finally:
                preview.stop()
            seen = read_output(output)
            values = seen["values"]
            differ = [(i, values[i], want[i]) for i in range(min(len(values), len(want)))
                      if abs(values[i] - want[i]) > 1e-12]
            blue = 0
            if os.path.exists(picture):
                with open(picture, "rb") as file:
                    _, _, rows = read_png(file.read())
                blue = sum(row[i:i + 3] == PLOT_BLUE for row in rows for i in range(0, len(row), 3))
            if (status != 0 or seen["error"] is not None or seen["texts"] or len(values) != len(want) or differ
                    or blue < 256):
                wrong.append("%s under %s: status %d, error %s, texts %s, %d values (want %d), first differences "
                             "(i, read, expected) %s, %d pixels of the plot's line in the picture" % (
                                 example, seen["runtime"], status, seen["error"], seen["texts"], len(values),
                                 len(want), differ[:3], blue))
    if wrong:
        raise Failure("\n".join(wrong))


def main():
    build, work = sys.argv[1], sys.argv[2]
    saved = []  # the block the editing run saved, for the next run

    def reopen():
        if not saved:
            raise Failure("no block to open: the editing run saved none")
        run_reopen(build, work, saved[0])

    cases = [
        ("editing with real mouse, keys and menu", lambda: saved.append(run_editing(build, work))),
        ("the saved block opened again", reopen),
        ("the README's example script", lambda: run_readme_example(build, work)),
        ("the opacity and size examples over the object's time", lambda: run_shaping_examples(build, work)),
        ("the per-pixel example with Lua 5.1 and with LuaJIT", lambda: run_pixels_example(build, work)),
        ("every example shows what it does in the preview, under Lua 5.1 and LuaJIT",
         lambda: run_examples_shown(build, work)),
    ]
    cases = [(name, case) for name, case in cases if selected(name)]
    if not cases:
        print("preview: RIVO_TEST_ONLY=%r selects none of its cases" % os.environ.get("RIVO_TEST_ONLY"))
        return NONE_SELECTED
    failed = 0
    for name, case in cases:
        try:
            case()
            print("ok:   %s" % name)
        except (Failure, subprocess.CalledProcessError) as failure:
            failed += 1
            print("FAIL: %s\n      %s" % (name, str(failure).replace("\n", "\n      ")))
    print("preview: %d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
