#!/usr/bin/env bash
# The product's main job: builds the plug-in and opens it in the preview, the
# stand-in host under Wine, with a Lua script run on every frame the plug-in
# asks the host to render and a second window showing what the script read.
#
#   bash scripts/run.sh [--i686] [--luajit] [--headless] [--screenshot FILE]
#                       [--script FILE] [--output FILE]
#                       [--open FILE] [--save-on-exit FILE] [--project FILE]
#
# With an X display it runs until you close it. Without one (or with
# --headless) it starts a virtual display, writes a PNG
# of the plug-in's window and the script's (build/preview/preview.png unless
# --screenshot says), prints where, closes the preview and exits.
#
#   --i686               the shipped 32-bit file under 32-bit Wine (through
#                        qemu-i386: a little slower to start)
#   --luajit             run the script with LuaJIT's lua51.dll (built from
#                        Debian's LuaJIT source) instead of Lua 5.1's, as
#                        script engines that bring LuaJIT do; the script
#                        window says which runtime ran it
#   --script FILE        your Lua script instead of the default plot
#   --output FILE        what the script read on the latest frame, as text
#   --open FILE          a project block loaded after start-up
#   --save-on-exit FILE  the project block saved when the preview closes
#   --project FILE       both for one file: opened if it exists, saved on exit
#
# Your files are safe: a project block is 8448 bytes, and the preview opens
# and replaces only such a file (or makes a new one). Anything else given to
# --open, --project or --save-on-exit is refused and left as it is, as is an
# --output or --screenshot that names a file the preview reads or any file
# but an earlier output of its own (which it replaces).
# Every failure is printed here, one line each.
#
# Exit status:
#   0  the preview started, rendered, ran the script without an error and
#      opened and saved the blocks it was asked to
#   1  something failed while it ran (printed; without a display the
#      picture is still written and shows it)
#   2  an option or a file was refused before anything was built or run
set -euo pipefail
# Paths on the command line are the user's, relative to where run.sh was
# started: made absolute before the change to the repository.
here=$(pwd)
cd "$(dirname "$0")/.."
source scripts/preview-lib.sh

refuse() {
    echo "run.sh: $*" >&2
    exit 2
}

# --- The options: read, then checked, before anything is built -------------

arch=x86_64
runtime=
headless=
screenshot=build/preview/preview.png
output=
script=
open=
save_on_exit=
project=
while [ $# -gt 0 ]; do
    case $1 in
        --i686) arch=i686 ;;
        --x86_64) arch=x86_64 ;;
        --luajit) runtime=luajit ;;
        --headless) headless=1 ;;
        --screenshot | --output | --script | --open | --save-on-exit | --project)
            # A value that is empty or another option is a missing one: a
            # file of that name is far less likely than a forgotten name.
            if [ $# -lt 2 ] || [ -z "$2" ] || [[ $2 == --* ]]; then
                refuse "$1 needs a file (see --help)"
            fi
            value=$(cd "$here" && realpath -m -- "$2")
            case $1 in
                --screenshot) screenshot=$value ;;
                --output) output=$value ;;
                --script) script=$value ;;
                --open) open=$value ;;
                --save-on-exit) save_on_exit=$value ;;
                --project) project=$value ;;
            esac
            shift ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) refuse "unknown option $1 (see --help)" ;;
    esac
    shift
done
screenshot=$(realpath -m -- "$screenshot")

BLOCK_SIZE=8448

# check_readable OPTION FILE: a file there to read.
check_readable() {
    [ -e "$2" ] || refuse "$1 $2: no such file"
    [ -d "$2" ] && refuse "$1 $2: a folder, not a file"
    if [ ! -f "$2" ] || [ ! -r "$2" ]; then
        refuse "$1 $2: cannot be read"
    fi
    return 0
}

# check_block OPTION FILE: a whole project block, or why it is none.
check_block() {
    check_readable "$1" "$2"
    local size
    size=$(stat -c %s -- "$2")
    [ "$size" -eq "$BLOCK_SIZE" ] ||
        refuse "$1 $2: not a project block ($size bytes; a project block is $BLOCK_SIZE); left as it is"
}

# check_new_file OPTION FILE: a file that may be written: no folder of that
# name, and a folder for it to go in.
check_new_file() {
    [ -d "$2" ] && refuse "$1 $2: a folder, not a file"
    [ -d "$(dirname -- "$2")" ] || refuse "$1 $2: its folder $(dirname -- "$2") does not exist"
    return 0
}

# check_replaceable OPTION FILE: no file yet, or a project block.
check_replaceable() {
    check_new_file "$1" "$2"
    if [ -e "$2" ]; then
        check_block "$1" "$2"
    fi
}

[ -n "$script" ] && check_readable --script "$script"
[ -n "$open" ] && check_block --open "$open"
[ -n "$project" ] && check_replaceable --project "$project"
[ -n "$save_on_exit" ] && check_replaceable --save-on-exit "$save_on_exit"
if [ -n "$project" ] && [ -n "$open$save_on_exit" ]; then
    refuse "--project is --open and --save-on-exit for one file; give either it or them"
fi
# What the preview writes never takes the place of what it reads, nor of
# anything but an earlier output of its own: one that begins as the script's
# output does ("runtime ", or "frame " before the runtime was named), or a PNG
# picture.
inputs=("$script" "$open" "$project" "$save_on_exit")
for written in --output:"$output":'runtime |frame ':'an earlier output of the script' \
    --screenshot:"$screenshot":$'\x89PNG':'a PNG picture'; do
    IFS=: read -r option file starts kind <<<"$written"
    [ -z "$file" ] && continue
    check_new_file "$option" "$file"
    for input in "${inputs[@]}"; do
        [ "$file" = "$input" ] && refuse "$option $file: that file is one the preview reads"
    done
    if [ -s "$file" ]; then
        known=
        IFS='|' read -ra starts <<<"$starts"
        for start in "${starts[@]}"; do
            [ "$(head -c "${#start}" -- "$file")" = "$start" ] && known=1
        done
        [ -n "$known" ] || refuse "$option $file: not $kind; left as it is"
    fi
done
[ "$output" = "$screenshot" ] && refuse "--output and --screenshot name the same file $output"

host_options=()
[ -n "$script" ] && host_options+=(--script "$(wine_path "$script")")
[ -n "$open" ] && host_options+=(--open "$(wine_path "$open")")
[ -n "$save_on_exit" ] && host_options+=(--save-on-exit "$(wine_path "$save_on_exit")")
[ -n "$project" ] && host_options+=(--project "$(wine_path "$project")")

# --- Build and run ---------------------------------------------------------

# show_reports [--all]: the preview's own lines on the terminal, with the
# paths in Unix form: "rivo_host: ... Z:\dir\file: why" becomes "preview: ...
# /dir/file: why". With --all the other lines (Wine's) pass as they are.
show_reports() {
    local line head rest path
    while IFS= read -r line; do
        line=${line%$'\r'}
        if [[ $line != 'rivo_host: '* ]]; then
            [ "${1:-}" = --all ] && printf '%s\n' "$line" >&2
            continue
        fi
        line="preview: ${line#rivo_host: }"
        if [[ $line == *"Z:\\"* ]]; then
            head=${line%%Z:\\*}
            rest=${line#*Z:\\}
            path=${rest%%: *}
            line="$head/${path//\\//}${rest:${#path}}"
        fi
        printf '%s\n' "$line" >&2
    done
}

bash scripts/install-deps.sh
[ "$arch" = i686 ] && bash scripts/setup-wine32.sh
echo "building the $arch plug-in and the preview..."
preview_build "$arch"
bin=$PREVIEW_BUILD/bin
if [ "$runtime" = luajit ]; then
    bash scripts/build-windows.sh "$arch" luajit_lua51 >/dev/null
    host_options+=(--lua "$(wine_path "$PREVIEW_BUILD/fixtures/luajit/lua51.dll")")
else
    host_options+=(--lua "$(wine_path "$PREVIEW_BUILD/fixtures/lua51.dll")")
fi

if [ -z "$headless" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    [ -n "$output" ] && host_options+=(--output "$(wine_path "$output")")
    echo "opening the preview on $DISPLAY; close it to finish"
    # Its stderr through show_reports, its stdout as it is; the program's
    # exit status is the pipeline's (pipefail).
    status=0
    { bash scripts/wine-run.sh "$PREVIEW_WINE" "$bin/rivo_host.exe" "${host_options[@]}" \
        "$(wine_path "$bin/rivo_grapheditor.auf")" 2>&1 1>&3 3>&- | show_reports --all; } 3>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "run.sh: the preview met a failure (printed above); exit status $status" >&2
        exit 1
    fi
    exit 0
fi

# No display: a virtual one, a picture of the windows, and done.
start_xvfb
preview_pid=
log=build/preview/preview.log
# Runs on every exit, set -e's too: nothing in it may stop it before the
# display is stopped.
cleanup() {
    if [ -n "$preview_pid" ]; then
        kill "$preview_pid" 2>/dev/null || true
    fi
    wait_for_wine 30
    stop_xvfb
}
trap cleanup EXIT
echo "no X display: running the preview in a virtual one ($DISPLAY)"

# What the script read tells when the first frame is done.
frame_file=${output:-$PREVIEW_BUILD/preview-frame.txt}
rm -f "$frame_file"
mkdir -p build/preview
bash scripts/wine-run.sh "$PREVIEW_WINE" "$bin/rivo_host.exe" --output "$(wine_path "$frame_file")" \
    "${host_options[@]}" "$(wine_path "$bin/rivo_grapheditor.auf")" >"$log" 2>&1 &
preview_pid=$!

# The preview that ends early has said why (or else Wine has, in the log);
# it is not waited for.
stop_early() {
    if grep -q '^rivo_host: ' "$log"; then
        show_reports <"$log"
    else
        tail -n 5 "$log" >&2
    fi
    local status=0
    if ! kill -0 "$preview_pid" 2>/dev/null; then
        wait "$preview_pid" || status=$?
        preview_pid=
        echo "run.sh: the preview ended before $1 (exit status $status; see $log)" >&2
        [ "$status" -eq 2 ] && exit 2
    else
        echo "run.sh: $1 did not come within $limit s (see $log)" >&2
    fi
    exit 1
}

# A first run also makes Wine's prefix; under qemu that takes longer.
limit=120
[ "$arch" = i686 ] && limit=300
# The picture: the plug-in's window and the script's.
windows=()
for name in "$PLUGIN_WINDOW_NAME" "$SCRIPT_WINDOW_NAME"; do
    window=$(wait_for_window "$limit" "$name" "$preview_pid") || stop_early "its windows appeared"
    windows+=("$window")
done
wait_for_frame "$limit" "$frame_file" "$preview_pid" || stop_early "the plug-in asked for a frame"
screenshot_windows "$screenshot" "${windows[@]}"
echo "screenshot of the preview: $screenshot"
status=0
close_preview "$preview_pid" 60 || status=$?
preview_pid=
show_reports <"$log"
if [ "$status" -ne 0 ]; then
    echo "run.sh: the preview met a failure (printed above; the picture shows it too); exit status $status" >&2
    exit 1
fi
