#!/usr/bin/python3
"""Checks of the release archive as a user receives it: its name and
version, its files, their SHA-256 list, and texts that Windows' Notepad reads
right on every version (the read-me in UTF-8 with a byte order mark, the
example scripts, whose comments are in Japanese and English, in Shift_JIS as
the read-me tells authors to save scripts; CRLF line ends and no lone LF or
CR). The read-me's halves and the README show the examples as they are and
quote the messages a script meets as the tests meet them. The plug-in file
inside has checks of its own (check_shipped_file.py, which reads it from the
archive).

Usage: check_release_archive.py ARCHIVE
Prints one line per check and 'N passed, N failed'; exits 1 on any failure.
"""
import hashlib
import os
import sys
import zipfile

sys.dont_write_bytecode = True  # nothing written beside the tests
from outcome import finish

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAMES = [
    "rivo_grapheditor.auf",
    "rivo_grapheditor_readme.txt",
    "rivo_grapheditor_getvalue.lua",
    "rivo_grapheditor_opacity.lua",
    "rivo_grapheditor_size.lua",
    "rivo_grapheditor_pixels.lua",
    "rivo_grapheditor_license.txt",
    "rivo_grapheditor_sha256.txt",
]
BOM = b"\xef\xbb\xbf"
# Each archived example and the repository file it must be.
EXAMPLES = {
    "rivo_grapheditor_getvalue.lua": "examples/getvalue.lua",
    "rivo_grapheditor_opacity.lua": "examples/opacity.lua",
    "rivo_grapheditor_size.lua": "examples/size.lua",
    "rivo_grapheditor_pixels.lua": "examples/pixels.lua",
}
# The example shown whole in both halves of the read-me and in the README,
# and the one the README shows besides.
SHOWN = "examples/opacity.lua"
SHOWN_IN_README = ["examples/opacity.lua", "examples/getvalue.lua"]
# The messages a script meets, each as the test that meets it has it:
# lua/test/loading_mistakes_test.lua (the folder between [[ and ]], an entry
# that gives nothing), lua/test/sixty_four_bit_engine_test.lua (error 193 in
# Windows' words) and the Windows suite's runtime limit test. Each half of
# the read-me and the README must quote every one.
MESSAGES = {
    "the folder between [[ and ]]": ["unexpected symbol near ']'"],
    "an entry that gives nothing": ["attempt to index", "(a nil value)", "(a boolean value)"],
    "more runtimes than places": ["rivo_grapheditor: this Lua runtime cannot be served: other Lua runtimes "
                                  "in this process already use every one of the module's places for them"],
    "a 64-bit host": ["%1 is not a valid Win32 application."],
}
MESSAGES_JA = {
    "a 64-bit host, in Japanese": ["%1 は有効な Win32 アプリケーションではありません。"],
    "no plug-in in the process, in Japanese": ["指定されたモジュールが見つかりません。"],
}
# The lines that load the module, as the examples give them and the Windows
# suite runs them: the one line that loads the plug-in by its file name, and
# the lines the examples offer in comments to load it from its folder
# instead, from the one that sets the folder to require.
LOADING_LINE = 'local grapheditor = assert(package.loadlib("rivo_grapheditor.auf", '
FOLDER_FIRST = "-- local plugin_folder = "
FOLDER_LAST = "-- local grapheditor = require "
# Beginnings of every line that loads the module or sets where Lua finds it.
LOADING_STARTS = ("local plugin_folder =", "local plugin_search =", "package.cpath =",
                  "if not package.cpath:find(")


def source(name):
    with open(os.path.join(SOURCE, name), "rb") as file:
        return file.read()


def line_ends_are_crlf(data):
    """Every line ends in CRLF, the last one too; no lone LF or CR."""
    return (data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n")
            and data.count(b"\r") == data.count(b"\r\n"))


def loading_lines(example):
    """The example's loading lines: its loading line, then the folder lines
    without their comment marks."""
    lines = example.split("\n")
    line = [line for line in lines if line.startswith(LOADING_LINE)]
    first = next(i for i, line in enumerate(lines) if line.startswith(FOLDER_FIRST))
    last = next(i for i, line in enumerate(lines) if line.startswith(FOLDER_LAST))
    return line + [line[3:] for line in lines[first:last + 1]]


def code_lines(text):
    """Lines that are not blank and not only a comment, stripped."""
    stripped = (line.strip() for line in text.split("\n"))
    return [line for line in stripped if line and not line.startswith("--")]


def sentences(text):
    """Sentences of a text whose lines were wrapped: English ones end in a
    full stop and a space, Japanese ones in 。"""
    flat = " ".join(line.strip() for line in text.split("\n"))
    return [part for chunk in flat.split("。") for part in chunk.split(". ")]


def flat(text):
    """The text with its lines joined: a quote may be wrapped."""
    return " ".join(line.strip() for line in text.split("\n"))


def example_text(path):
    return source(path).decode("utf-8")


def indented(example):
    return "\n".join(("    " + line).rstrip() for line in example.rstrip("\n").split("\n"))


def same_numbers_claims_without_condition(text):
    """Sentences that promise every host the same numbers without saying
    that this holds for whole-number indices only."""
    wrong = []
    for sentence in sentences(text):
        if "same numbers" in sentence and "whole-number" not in sentence and "whole number" not in sentence:
            wrong.append(sentence)
        if "同じ値" in sentence and "整数" not in sentence:
            wrong.append(sentence)
    return wrong


def main(argv):
    path = argv[1]
    version = source("VERSION").decode("ascii").strip()
    results = []

    def check(what, ok, detail=""):
        results.append(ok)
        print("%s: %s%s" % ("ok" if ok else "FAIL", what, "" if ok else " (%s)" % detail))

    check("named rivo_grapheditor-%s.zip after VERSION" % version,
          os.path.basename(path) == "rivo_grapheditor-%s.zip" % version, os.path.basename(path))
    archive = zipfile.ZipFile(path)
    entries = archive.infolist()
    check("holds exactly its files, at its top, in order",
          [entry.filename for entry in entries] == NAMES, [entry.filename for entry in entries])
    files = {entry.filename: archive.read(entry) for entry in entries}
    check("every entry has one time and no Unix mode bits",
          len({entry.date_time for entry in entries}) == 1
          and all(entry.create_system == 0 and entry.external_attr == 0x20 for entry in entries),
          [(entry.date_time, entry.create_system, entry.external_attr) for entry in entries])

    sums = files.get("rivo_grapheditor_sha256.txt", b"")
    check("SHA-256 list: CRLF line ends", line_ends_are_crlf(sums), sums[:80])
    listed = [line.split("  ", 1) for line in sums.decode("ascii", "replace").splitlines()]
    want = [[hashlib.sha256(files[name]).hexdigest(), name] for name in NAMES[:-1] if name in files]
    check("SHA-256 list: every other file with its hash, in order", listed == want, listed)

    readme = files.get("rivo_grapheditor_readme.txt", b"")
    check("read-me: UTF-8 with a byte order mark", readme.startswith(BOM), readme[:8])
    check("read-me: CRLF line ends, no lone LF or CR", line_ends_are_crlf(readme),
          "%d LF, %d CRLF" % (readme.count(b"\n"), readme.count(b"\r\n")))
    text = readme[len(BOM):].decode("utf-8", "replace")
    check("read-me: valid UTF-8", "\ufffd" not in text)
    check("read-me: the version in its first line, in both languages",
          text.split("\r\n", 1)[0] == "Rivoグラフエディタ %s / Rivo graph editor %s" % (version, version),
          text.split("\r\n", 1)[0])
    check("read-me: no template placeholder left", "@VERSION@" not in text and "@EXAMPLE@" not in text)
    lf_text = text.replace("\r\n", "\n")
    japanese, _, english = lf_text.partition("\nEnglish\n")
    shown = example_text(SHOWN)
    for where, half in (("the Japanese half", japanese), ("the English half", english)):
        check("read-me: %s shows %s whole, once" % (where, SHOWN), half.count(indented(shown)) == 1,
              "%d times" % half.count(indented(shown)))
    readme_md = source("README.md").decode("utf-8")
    for name in SHOWN_IN_README:
        check("README.md: shows %s whole" % name, "```lua\n%s```\n" % example_text(name) in readme_md)

    loading = loading_lines(shown)
    for name in EXAMPLES.values():
        if name != SHOWN:
            example = example_text(name)
            # The per-pixel example loads the second module the same way.
            first_module = (example.replace('"rivo_grapheditor.jit"', '"rivo_grapheditor"')
                            .replace('"luaopen_rivo_grapheditor_jit"', '"luaopen_rivo_grapheditor"'))
            check("%s: the same loading lines as %s" % (name, SHOWN), loading_lines(first_module) == loading,
                  loading_lines(example))
    jit_line = [line for line in example_text("examples/pixels.lua").split("\n") if line.startswith(LOADING_LINE)]
    for where, half in (("the Japanese half", japanese), ("the English half", english), ("README.md", readme_md)):
        lines = [line.strip() for line in half.split("\n")]
        missing = [line for line in loading + jit_line if line not in lines]
        check("%s: the loading lines, each on a line of its own, as the examples give them" % where,
              not missing, "missing: %s" % missing)
        # Every line of code that sets the folder or package.cpath or loads the
        # module rivo_grapheditor, also in a comment, is one of them.
        code = [line[3:] if line.startswith("-- ") else line for line in lines]
        other = [line for line in code
                 if line.startswith(("local ", "package.", "if "))
                 and (line.startswith(LOADING_STARTS) or
                      '"rivo_grapheditor"' in line or '"luaopen_rivo_grapheditor"' in line)
                 and line not in loading]
        check("%s: no other loading line" % where, not other, other)
        wrong = same_numbers_claims_without_condition(half)
        check("%s: the same numbers promised for whole-number indices only" % where, not wrong, wrong)
        quotes = dict(MESSAGES, **MESSAGES_JA) if where != "the English half" else MESSAGES
        missing = [quote for what in quotes for quote in quotes[what] if quote not in flat(half)]
        check("%s: the messages a script meets, quoted as the tests meet them" % where, not missing,
              "missing: %s" % missing)
    check("the read-me: says the examples come in Shift_JIS, in both halves",
          any("Shift_JIS" in sentence and "例" in sentence for sentence in sentences(japanese))
          and any("Shift_JIS" in sentence and "example" in sentence for sentence in sentences(english)))
    doors = [where for where, text in [("the read-me", text), ("README.md", readme_md)]
             + [(path, example_text(path)) for path in EXAMPLES.values()] if "door" in text.lower()]
    check("no module called a door anywhere users read", not doors, doors)
    topics = ["インストール", "操作方法", "getvalue(index, t)", "8448", "Lua 5.1.5",
              "LuaJIT 2.1.0-beta3", "MIT", "うまくいかないとき", "Installing", "Controls",
              "When it does not work", "Licence"]
    missing = [topic for topic in topics if topic not in text]
    check("read-me: installing, controls, getvalue, the block, the runtimes tested, the licence, "
          "help when it does not work", not missing, "missing: %s" % missing)

    for name, path in EXAMPLES.items():
        script = files.get(name, b"")
        text = example_text(path)
        check("%s: the repository's %s in Shift_JIS with CRLF line ends" % (name, path),
              script == text.replace("\n", "\r\n").encode("cp932"))
        # Prose, not the folder lines offered in comments.
        comments = [line for line in text.split("\n") if line.startswith("--")
                    and not line.startswith(("-- local ", "-- if "))]
        japanese_lines = [line for line in comments if not line.isascii()]
        english_lines = [line for line in comments if line.isascii() and len(line.split()) >= 4]
        check("%s: comments in Japanese and in English, code in ASCII" % name,
              japanese_lines and len(english_lines) >= len(japanese_lines) // 2
              and all(line.isascii() for line in code_lines(text)),
              "%d Japanese, %d English comment lines" % (len(japanese_lines), len(english_lines)))
    licence = files.get("rivo_grapheditor_license.txt", b"")
    check("licence: CRLF line ends, no lone LF or CR", line_ends_are_crlf(licence))
    check("licence: MIT, in the project's name",
          licence.startswith(b"MIT License\r\n")
          and b"Copyright (c) 2026 the Rivo graph editor authors\r\n" in licence
          and licence == source("LICENSE").replace(b"\n", b"\r\n"))

    return finish(results)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
