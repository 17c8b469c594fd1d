#!/usr/bin/env python3
"""Writes the release archive rivo_grapheditor-<version>.zip.

Usage: make_archive.py PLUGIN OUT_DIR EPOCH

PLUGIN is the built rivo_grapheditor.auf, EPOCH the time (seconds since
1970, UTC) that every entry carries. The version comes from the file VERSION
at the top of the sources. Prints the archive's path.

The archive unpacks into the host's plug-in folder, so every file sits at its
top and its name starts with the plug-in's, next to other plug-ins' files.
Text files are for Windows' Notepad: CRLF line ends, and the read-me, which
holds Japanese, is UTF-8 with a byte order mark. The example scripts, whose
comments are in Japanese and English, are in Shift_JIS (Windows' code page
932): the read-me tells authors to save a script whose folder name is not
ASCII in the system's ANSI code page, and an example copied as a start keeps
that encoding. Lua reads the comments' bytes as it finds them either way.

Same inputs, same bytes: a fixed order, one fixed time, fixed attributes and
compression, no extra fields.
"""
import hashlib
import os
import sys
import time
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLUGIN = "rivo_grapheditor.auf"
README = "rivo_grapheditor_readme.txt"
# Each example under its archive name, in the archive's order.
EXAMPLES = [
    ("examples/getvalue.lua", "rivo_grapheditor_getvalue.lua"),
    ("examples/opacity.lua", "rivo_grapheditor_opacity.lua"),
    ("examples/size.lua", "rivo_grapheditor_size.lua"),
    ("examples/pixels.lua", "rivo_grapheditor_pixels.lua"),
]
# The example the read-me's English half shows whole.
SHOWN_EXAMPLE = "examples/opacity.lua"
LICENSE = "rivo_grapheditor_license.txt"
SUMS = "rivo_grapheditor_sha256.txt"


def source_text(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8", newline="") as file:
        text = file.read()
    if "\r" in text:
        raise ValueError("%s: expected LF line ends in the sources" % name)
    return text


def crlf(text):
    return text.replace("\n", "\r\n")


def version():
    return source_text("VERSION").strip()


def contents(plugin_path):
    """(name, bytes) for every file, in the archive's order."""
    ver = version()
    shown = source_text(SHOWN_EXAMPLE)
    indented = "\n".join(("    " + line).rstrip() for line in shown.rstrip("\n").split("\n"))
    readme = source_text("release/readme.txt").replace("@VERSION@", ver).replace("@EXAMPLE@", indented)
    with open(plugin_path, "rb") as file:
        plugin = file.read()
    files = [
        (PLUGIN, plugin),
        (README, b"\xef\xbb\xbf" + crlf(readme).encode("utf-8")),
    ]
    # UTF-8 in the sources, Shift_JIS in the archive; the code is ASCII.
    files += [(name, crlf(source_text(path)).encode("cp932")) for path, name in EXAMPLES]
    files.append((LICENSE, crlf(source_text("LICENSE")).encode("ascii")))
    # The format sha256sum -c reads (it takes CRLF too).
    sums = "".join("%s  %s\r\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in files)
    files.append((SUMS, sums.encode("ascii")))
    return files


def main(argv):
    plugin_path, out_dir, epoch = argv[1], argv[2], int(argv[3])
    # Zip times have no zone and 2-second steps; from 1980 on.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "rivo_grapheditor-%s.zip" % version())
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name, data in contents(plugin_path):
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # MS-DOS: no Unix owner or mode bits
            entry.external_attr = 0x20  # "archive", as Windows' own zipper sets it
            archive.writestr(entry, data, compresslevel=9)
    os.replace(temporary, path)
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
