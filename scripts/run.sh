#!/usr/bin/env bash
# The product's main job: builds the plug-in and opens it in the preview, the
# stand-in host under Wine, with a Lua script run on every frame the plug-in
# asks the host to render and a second window showing what the script read.
#
#   bash scripts/run.sh [--x86_64 | --i686] [--luajit] [--headless]
#                       [--screenshot FILE] [--script FILE] [--output FILE]
#                       [--open FILE] [--save-on-exit FILE] [--project FILE]
#
# With an X display it runs until you close it. Without one (or with
# --headless) it starts a virtual display, writes a PNG picture of the
# plug-in's window and the script's once the first frame is shown, prints
# where, closes the preview and exits.
#
#   --x86_64             the x86_64 build of the plug-in (the default: fast to
#                        build and to start)
#   --i686               the shipped 32-bit file under 32-bit Wine (through
#                        qemu-i386: a little slower to start)
#   --luajit             run the script with LuaJIT's lua51.dll (built from
#                        Debian's LuaJIT source) instead of Lua 5.1's, as
#                        script engines that bring LuaJIT do; the script
#                        window says which runtime ran it
#   --headless           a virtual display even where there is a real one
#   --screenshot FILE    where the picture goes (without a display:
#                        build/preview/preview.png unless given; with one,
#                        only when given)
#   --script FILE        your Lua script instead of the default plot
#   --output FILE        after every frame, what the script read, as text
#   --open FILE          a project block opened after start-up
#   --save-on-exit FILE  the project block saved when the preview closes
#   --project FILE       both for one file: opened if it is there, saved on exit
#   -h, --help           this text
#
# The script runs whole on every frame and returns what the second window
# shows:
#   - a table of numbers: plotted left to right, 0 at the bottom and 1 at the
#     top (the scale widens for numbers beyond), and shown below as greys;
#   - a function: called once with t = 0 to tell which kind it is. If that
#     gives a number, it is a function of t, plotted from t = 0 to 1 at the
#     editor's 512 columns (t = k / 511). Otherwise (no number, or an error)
#     it is a tone function f(buffer, count): it gets a grey ramp of 512
#     bytes, buffer[0] to buffer[511], black (0) to white (255) across the
#     columns (an FFI uint8_t array under LuaJIT, a table elsewhere), and
#     the bytes it leaves, over 255, are plotted and shown as greys;
#   - anything else: shown as text, and an error in red.
# The global table preview holds graph (the graph the editor shows, 0..63)
# and frame (the frames rendered so far), for a script that wants them.
#
# Your files are safe: the preview opens and replaces only a whole project
# block, or makes a new one, and replaces an --output or --screenshot file
# only when it is an earlier one of its own. Anything else is refused with a
# message that names the file and why, and left as it is. Every failure is
# printed here, one line each.
#
# Exit status:
#   0  the preview started, rendered, ran the script without an error and
#      opened and saved the blocks it was asked to
#   1  something failed while it ran (printed; without a display the
#      picture is still written and shows it)
#   2  an option or a file was refused before the preview started; nothing
#      was changed
set -euo pipefail
# Paths on the command line are the user's, relative to where run.sh was
# started: made absolute before the change to the repository.
here=$(pwd)
cd "$(dirname "$0")/.."
source scripts/preview-lib.sh

# --- The options ------------------------------------------------------------
# Only what must be known before the build: the preview program checks the
# files themselves, and refuses a wrong one before it starts.

refuse() {
    echo "run.sh: $*" >&2
    exit 2
}

arch=x86_64
runtime=
headless=
screenshot=
program_options=()
while [ $# -gt 0 ]; do
    case $1 in
        --x86_64) arch=x86_64 ;;
        --i686) arch=i686 ;;
        --luajit) runtime=luajit ;;
        --headless) headless=1 ;;
        --screenshot | --script | --output | --open | --save-on-exit | --project)
            # A value that is empty or another option is a missing one: a
            # file of that name is far less likely than a forgotten name.
            if [ $# -lt 2 ] || [ -z "$2" ] || [[ $2 == --* ]]; then
                refuse "$1 needs a file (see --help)"
            fi
            value=$(cd "$here" && realpath -m -- "$2")
            if [ "$1" = --screenshot ]; then
                screenshot=$value
            else
                program_options+=("$1" "$(wine_path "$value")")
            fi
            shift ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) refuse "unknown option $1 (see --help)" ;;
    esac
    shift
done

# --- Install and build --------------------------------------------------------

bash scripts/install-deps.sh
[ "$arch" = i686 ] && bash scripts/setup-wine32.sh
echo "building the $arch plug-in and the preview..."
preview_build "$arch"
bin=$PREVIEW_BUILD/bin
if [ "$runtime" = luajit ]; then
    bash scripts/build-windows.sh "$arch" luajit_lua51 >/dev/null
    program_options+=(--lua "$(wine_path "$PREVIEW_BUILD/fixtures/luajit/lua51.dll")")
else
    program_options+=(--lua "$(wine_path "$PREVIEW_BUILD/fixtures/lua51.dll")")
fi

# --- Run ----------------------------------------------------------------------

# Runs on every exit, set -e's too: whatever happens, a virtual display that
# was started is stopped, once Wine's processes that use it have ended. Wine
# started for this run alone is ended at once; one that was running already
# (someone else's) is waited for.
wine_was_running=
cleanup() {
    if [ -n "${XVFB_PID:-}" ]; then
        if [ -n "$wine_was_running" ]; then
            bash scripts/wine-run.sh "$PREVIEW_WINE" --wait 30
        else
            bash scripts/wine-run.sh "$PREVIEW_WINE" --end
        fi
        stop_xvfb
    fi
}
trap cleanup EXIT

# Wine's own messages: on the terminal beside the windows, in this file
# without them.
wine_log=
seconds=
if [ -z "$headless" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "opening the preview on $DISPLAY; close it to finish"
else
    if bash scripts/wine-run.sh "$PREVIEW_WINE" --running; then
        wine_was_running=1
    fi
    start_xvfb
    echo "no X display: running the preview in a virtual one ($DISPLAY)"
    mkdir -p build/preview
    wine_log=build/preview/preview.log
    : >"$wine_log"
    screenshot=${screenshot:-$PWD/build/preview/preview.png}
    program_options+=(--exit-when-idle)
    # Bounded, should it hang: the first start in a Wine prefix makes the
    # prefix, and under qemu everything is slower; bounds well beyond both.
    seconds=300
    [ "$arch" = i686 ] && seconds=600
fi
limit=()
[ -n "$seconds" ] && limit=(timeout "$seconds")
[ -n "$screenshot" ] && program_options+=(--screenshot "$(wine_path "$screenshot")")

# show_reports: the program's own lines on the terminal, with the paths in
# Unix form: "rivo_host: ... Z:\dir\file: why" becomes "preview: ...
# /dir/file: why". Other lines (Wine's) as they are, or into the log.
show_reports() {
    local line head rest path
    while IFS= read -r line; do
        line=${line%$'\r'}
        if [[ $line != 'rivo_host: '* ]]; then
            if [ -n "$wine_log" ]; then
                printf '%s\n' "$line" >>"$wine_log"
            else
                printf '%s\n' "$line"
            fi
            continue
        fi
        line="preview: ${line#rivo_host: }"
        if [[ $line == *"Z:\\"* ]]; then
            head=${line%%Z:\\*}
            rest=${line#*Z:\\}
            path=${rest%%: *}
            line="$head/${path//\\//}${rest:${#path}}"
        fi
        printf '%s\n' "$line"
    done
}

# The program's stderr and stdout each through show_reports to where they
# were going; the exit status is the program's (pipefail).
status=0
{ "${limit[@]}" bash scripts/wine-run.sh "$PREVIEW_WINE" "$bin/rivo_host.exe" "${program_options[@]}" \
    "$(wine_path "$bin/rivo_grapheditor.auf")" 2>&1 1>&3 3>&- | show_reports >&2; } 3>&1 | show_reports ||
    status=$?
if [ "$status" -eq 2 ]; then
    exit 2  # refused before it started; it said why
fi
where_wine_said=
[ -n "$wine_log" ] && where_wine_said="; Wine's own messages: $wine_log"
if [ -n "$seconds" ] && [ "$status" -eq 124 ]; then
    echo "run.sh: the preview did not finish within $seconds s$where_wine_said" >&2
    exit 1
elif [ "$status" -ne 0 ]; then
    echo "run.sh: the preview met a failure (printed above$where_wine_said); exit status $status" >&2
    exit 1
fi
