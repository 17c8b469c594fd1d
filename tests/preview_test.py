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
   or the FFI way, and graph 1's tone of every byte 0..255;
6. every example run as the preview's own script, under both runtimes: the
   preview shows what the function it returns does (the opacity and the
   size over the object's time, the tone curve on a grey ramp), in its
   output and drawn in the picture;
7. small scripts that return a function: the preview tells a function of t
   from a tone function, gives a tone function the buffer the runtime's
   per-pixel loops use, and names what failed.

Every wait is a bounded poll; a step that does not show its effect in time
fails with what was seen instead.
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written beside the tests
from outcome import finish, selected
from project_block import BLOCK_SIZE, DIAGONAL, block, describe, graphs_of

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT = 60        # seconds for any one effect to show
START_LIMIT = 120  # seconds for a program start under Wine

TITLE = "グラフエディタ [%d/64]"


class Failure(Exception):
    pass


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


def toned(points, byte):
    """A byte of brightness 0..255 as the per-pixel example tones it: the
    graph's value at byte / 255, times 255, rounded to a whole byte."""
    return evaluate(points, int(byte / 255 * 511))


# The grey ramp the preview tones with a function it is given: one byte for
# each of the editor's 512 columns, black to white, k * 255 / 511 rounded
# to the nearest (never a tie: 510 k is even, 511 odd).
RAMP = [(2 * 255 * k + 511) // (2 * 511) for k in range(512)]


# --- What the program shows -------------------------------------------------

def read_output(path):
    """The script's latest output: frame, graph and the numbers it read."""
    result = {"runtime": None, "frame": 0, "graph": None, "shown": None, "values": [], "texts": [], "error": None}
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
        elif key in ("error", "runtime", "shown"):
            result[key] = rest
    return result


def read_png(data):
    """A PNG file's width, height and rows of red, green, blue bytes, as
    ImageMagick decodes it, through libpng, which checks every chunk's CRC
    and the compressed data whole. Failure for a file it cannot read."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise Failure("not a PNG file: it begins %r" % data[:8])
    decoded = subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=data, capture_output=True)
    # A binary PPM: "P6", width, height and 255, each after white space, one
    # more white space character, then the rows.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", decoded.stdout)
    if decoded.returncode != 0 or header is None:
        raise Failure("a PNG file ImageMagick cannot read: %s" % decoded.stderr.decode(errors="replace").strip())
    width, height = int(header.group(1)), int(header.group(2))
    pixels = decoded.stdout[header.end():]
    stride = 3 * width
    if len(pixels) != height * stride:
        raise Failure("PNG decoded to %d bytes for %d x %d" % (len(pixels), width, height))
    return width, height, [pixels[y * stride:(y + 1) * stride] for y in range(height)]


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


def run_to_end(build, output, *options, runtime="", environment=None):
    """One run that ends by itself once start-up and the first frame are
    done, writing the script's output to output (its log beside it): the
    exit status and the output as read_output reads it."""
    preview = Preview(build, os.path.splitext(output)[0] + ".log", "--exit-when-idle", "--output", wine_path(output),
                      *options, runtime=runtime, environment=environment)
    try:
        status = preview.wait_for_exit(START_LIMIT)
    finally:
        preview.stop()
    return status, read_output(output)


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
    status, _ = run_to_end(build, output, "--open", wine_path(saved), "--save-on-exit", wine_path(again))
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
    status, seen = run_to_end(build, output, "--script", wine_path(example))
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
        status, seen = run_to_end(build, output, "--open", wine_path(shapes), "--script",
                                  wine_path(os.path.join(ROOT, "tests", "preview", "examples.lua")), *plugin,
                                  environment=renamed)
        wrong = [(i, seen["values"][i], want[i]) for i in range(min(len(want), len(seen["values"])))
                 if abs(seen["values"][i] - want[i]) > 1e-12]
        if status != 0 or len(seen["values"]) != len(want) or wrong or seen["error"] is not None:
            raise Failure("%s: %d values, error %s, status %d; first differences (i, read, expected) %s" % (
                name, len(seen["values"]), seen["error"], status, wrong[:4]))


def run_pixels_example(build, work):
    """The per-pixel example with each runtime's lua51.dll, toning every
    byte 0..255 in the buffer the example names for the runtime."""
    shapes = os.path.join(ROOT, "examples", "shapes.block")
    want = [toned(shaped_graphs()[0], byte) for byte in range(256)]
    for runtime, name, kind in (("", "Lua 5.1", "C function"), ("luajit", "LuaJIT 2.1", "FFI")):
        output = os.path.join(work, "pixels-%s.txt" % (runtime or "lua51"))
        status, seen = run_to_end(build, output, "--open", wine_path(shapes), "--script",
                                  wine_path(os.path.join(ROOT, "tests", "preview", "pixels.lua")), runtime=runtime)
        if (status != 0 or seen["error"] is not None or not (seen["runtime"] or "").startswith(name)
                or seen["texts"] != [seen["runtime"], kind] or seen["values"] != want):
            raise Failure("%s: runtime %s, texts %s, error %s, status %d, %d values (%s the expected)" % (
                name, seen["runtime"], seen["texts"], seen["error"], status, len(seen["values"]),
                "as" if seen["values"] == want else "not"))


PLOT_BLUE = b"\x00\x5a\xc8"  # the script window's plot line, RGB(0, 90, 200)


def run_examples_shown(build, work):
    """Each shipped example run as the preview's script, under Lua 5.1 and
    under LuaJIT, with the shaped graphs of examples/shapes.block: the
    preview shows what the function it returns does, the opacity and the
    size over the object's time and the tone curve on a grey ramp, and the
    picture of the windows has the plot drawn through them."""
    shapes = os.path.join(ROOT, "examples", "shapes.block")
    graphs = shaped_graphs()
    shown = {
        "opacity.lua": ("function of t", [getvalue(graphs[0], k / 511) for k in range(512)]),
        # Percent, 0 to 150.
        "size.lua": ("function of t", [150 * getvalue(graphs[1], k / 511) for k in range(512)]),
        "pixels.lua": ("tone of a grey ramp", [toned(graphs[0], byte) / 255 for byte in RAMP]),
    }
    wrong = []
    for runtime in ("", "luajit"):
        for example, (way, want) in shown.items():
            name = "%s-%s" % (os.path.splitext(example)[0], runtime or "lua51")
            output, picture = os.path.join(work, name + ".txt"), os.path.join(work, name + ".png")
            status, seen = run_to_end(build, output, "--open", wine_path(shapes),
                                      "--script", wine_path(os.path.join(ROOT, "examples", example)),
                                      "--screenshot", wine_path(picture), runtime=runtime)
            values = seen["values"]
            differ = [(i, values[i], want[i]) for i in range(min(len(values), len(want)))
                      if abs(values[i] - want[i]) > 1e-12]
            blue = 0
            if os.path.exists(picture):
                with open(picture, "rb") as file:
                    _, _, rows = read_png(file.read())
                blue = sum(row[i:i + 3] == PLOT_BLUE for row in rows for i in range(0, len(row), 3))
            if (status != 0 or seen["error"] is not None or seen["texts"] or seen["shown"] != way
                    or len(values) != len(want) or differ or blue < 256):
                wrong.append("%s under %s: status %d, error %s, texts %s, shown %s (want %s), %d values (want %d), "
                             "first differences (i, read, expected) %s, %d pixels of the plot's line in the "
                             "picture" % (example, seen["runtime"], status, seen["error"], seen["texts"],
                                          seen["shown"], way, len(values), len(want), differ[:3], blue))
    if wrong:
        raise Failure("\n".join(wrong))


# Scripts that return a function, and what the preview must make of it: a
# number for t = 0 makes it a function of t, read at t = k / 511; anything
# else a tone function, given the grey ramp in a buffer (an FFI uint8_t
# array under LuaJIT, a table from index 0 under Lua 5.1) and its length.
# Each case: the script, then per runtime ("" for Lua 5.1, "luajit") either
# (way shown, values) or the parts the error must hold.
FUNCTION_CASES = [
    ("a function of t", "return function(t) return 1 - t end\n",
     {runtime: ("function of t", [1 - k / 511 for k in range(512)]) for runtime in ("", "luajit")}),
    ("a tone function", "return function(buf, count) for i = 0, count - 1 do buf[i] = 255 - buf[i] end end\n",
     {runtime: ("tone of a grey ramp", [(255 - byte) / 255 for byte in RAMP]) for runtime in ("", "luajit")}),
    # 300 in a byte of an FFI array keeps its low 8 bits, 44; a table keeps 300.
    ("a tone function writing beyond a byte", "return function(buf) buf[0] = 300 end\n",
     {"": ("tone of a grey ramp", [300 / 255] + [byte / 255 for byte in RAMP[1:]]),
      "luajit": ("tone of a grey ramp", [44 / 255] + [byte / 255 for byte in RAMP[1:]])}),
    # Both ways tried, both errors told.
    ("a function that fails both ways", 'return function() error("fails here") end\n',
     {runtime: ["fails here", "fails here"] for runtime in ("", "luajit")}),
    ("a function of t that gives no number at t = 256/511",
     "return function(t) if t < 0.5 then return t end end\n",
     {runtime: ["256/511"] for runtime in ("", "luajit")}),
]


def run_functions_shown(build, work):
    """A function the script returns, told apart and shown as FUNCTION_CASES
    say, under Lua 5.1 and under LuaJIT."""
    wrong = []
    for number, (name, text, expected) in enumerate(FUNCTION_CASES):
        script = os.path.join(work, "function-%d.lua" % number)
        with open(script, "w") as file:
            file.write(text)
        for runtime, want in expected.items():
            output = os.path.join(work, "function-%d-%s.txt" % (number, runtime or "lua51"))
            status, seen = run_to_end(build, output, "--script", wine_path(script), runtime=runtime)
            if isinstance(want, tuple):
                way, values = want
                differ = [(i, seen["values"][i], values[i]) for i in range(min(len(values), len(seen["values"])))
                          if abs(seen["values"][i] - values[i]) > 1e-12]
                right = (status == 0 and seen["error"] is None and seen["shown"] == way
                         and len(seen["values"]) == len(values) and not differ)
                what = "shown %s (want %s), %d values (want %d), first differences (i, read, expected) %s" % (
                    seen["shown"], way, len(seen["values"]), len(values), differ[:3])
            else:
                error = seen["error"] or ""
                right = (status == 1 and not seen["values"]
                         and all(error.count(part) >= want.count(part) for part in want))
                what = "%d values, the error should hold %s" % (len(seen["values"]), want)
            if not right:
                wrong.append("%s under %s: status %d, error %s, %s" % (
                    name, seen["runtime"], status, seen["error"], what))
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
        ("a returned function shown as a function of t or as a tone function, under Lua 5.1 and LuaJIT",
         lambda: run_functions_shown(build, work)),
    ]
    cases = [(name, case) for name, case in cases if selected(name)]
    results = []
    for name, case in cases:
        try:
            case()
            results.append(True)
            print("ok:   %s" % name)
        except (Failure, subprocess.CalledProcessError) as failure:
            results.append(False)
            print("FAIL: %s\n      %s" % (name, str(failure).replace("\n", "\n      ")))
    return finish(results, "preview")


if __name__ == "__main__":
    sys.exit(main())
