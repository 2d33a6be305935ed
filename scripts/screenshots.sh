#!/usr/bin/env bash
# Remakes the README's pictures of the program, docs/*.png.
#
#   scripts/screenshots.sh [BUILD_DIR]        # what `make screenshots` runs
#
# The built program runs in a tmux server of this script's own, in an 80x25
# pane (TERM=tmux-256color, no status line), and is driven with keys. Each
# screen is waited for until it shows what it should, then captured with its
# colours, turned back into PC cells by capture_to_ans and drawn in the PC's
# own font by ansilove. The art file shown loaded is tests/art/colour-logo.ans
# (ART=FILE picks another).
#
# Any screen that is not the one expected (an "ERROR" box, a text that does
# not come in time, the program ending) stops the script with a message and
# status 1 before any picture in docs/ is replaced.
set -euo pipefail
export LC_ALL=C.UTF-8  # ${#text} counts characters, not bytes

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
docs=$repo/docs
art=${ART:-$repo/tests/art/colour-logo.ans}
program=$build/glyphmere
to_ans=$build/capture_to_ans
limit_us=10000000  # how long any one screen may take to come

socket=glyphmere-screenshots-$$
tm() { env -u TMUX tmux -L "$socket" -f /dev/null -u "$@"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/glyphmere-screenshots-XXXXXX")
# A program still running when the server goes hangs up and writes its
# rescue file into $work, so the removal is tried until that is done. tmux
# leaves its socket file behind when the server is killed.
clean_up() {
    local socket_path
    socket_path=$(tm display-message -p '#{socket_path}' 2>/dev/null) || true
    tm kill-server 2>/dev/null || true
    [[ -z $socket_path ]] || rm -f "$socket_path"
    for ((i = 0; i < 100; i++)); do
        rm -rf "$work" 2>/dev/null && return
        sleep 0.05
    done
    say "could not remove $work"
}
trap clean_up EXIT

say() { echo "screenshots: $*" >&2; }
die() {
    say "$*"
    if tm has-session -t shots 2>/dev/null; then
        say "the screen was:"
        tm capture-pane -p -t shots | sed 's/^/  |/' >&2
    fi
    exit 1
}

# --- what the script needs ----------------------------------------------

[[ -x $program && -x $to_ans ]] ||
    die "$program or $to_ans is missing: run \`make screenshots\`, which builds them"
[[ -f $art ]] || die "the art file $art is missing"
command -v tmux >/dev/null || die "tmux is missing (Debian package tmux)"
if ! command -v ansilove >/dev/null; then
    if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
        say "installing ansilove with apt-get"
        apt-get install -y ansilove >&2 || { apt-get update >&2 && apt-get install -y ansilove >&2; } ||
            die "apt-get could not install ansilove"
    else
        die "ansilove is missing and cannot be installed from here: run \`sudo apt-get install ansilove\`"
    fi
fi

# --- the pane -----------------------------------------------------------

keys() { tm send-keys -t shots "$@"; }
screen() { tm capture-pane -p -t shots; }
cursor() { tm display-message -p -t shots '#{cursor_x},#{cursor_y}'; }

# COLORTERM unset: the program picks its colours from terminfo alone (the
# captures are read back either way). The pane stays after the program ends
# and says so, which every wait notices.
start_program() {
    tm set-option -g default-shell /bin/sh \; \
        set-option -g default-terminal tmux-256color \; \
        set-option -g status off \; \
        new-session -d -s shots -x 80 -y 25 -c "$work" \
        "env -u COLORTERM '$program'; echo \"[exit \$?]\"; exec sleep 600"
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# Polls the screen until `$@` (a test of $shown) holds, failing at once on
# an error box or the program's end (unless that is what is awaited), and
# after the time limit otherwise.
end_awaited=0
wait_until() {
    local what=$1
    shift
    local deadline=$(($(now_us) + limit_us))
    while :; do
        shown=$(screen)
        grep -q 'ERROR' <<<"$shown" && die "an ERROR box came up while waiting for $what"
        if ((!end_awaited)) && grep -q '^\[exit [0-9]*\]' <<<"$shown"; then
            die "the program ended while waiting for $what"
        fi
        "$@" && return 0
        (($(now_us) < deadline)) || die "$what did not come within $((limit_us / 1000000)) s"
        sleep 0.02
    done
}
shows() {
    local text
    for text; do grep -qF -- "$text" <<<"$shown" || return 1; done
}
lacks() { ! grep -qF -- "$1" <<<"$shown"; }
cursor_at() { [[ $(cursor) == "$1" ]]; }

wait_for() { wait_until "$1" shows "${@:2}"; }
wait_gone() { wait_until "$1 to close" lacks "$2"; }

# --- pictures -----------------------------------------------------------

pictures=()

# Captures the screen once it has stopped changing, and draws it.
shoot() {
    local name=$1 first second
    local deadline=$(($(now_us) + limit_us))
    first=$(tm capture-pane -p -e -N -t shots)
    while second=$(tm capture-pane -p -e -N -t shots) && [[ $second != "$first" ]]; do
        (($(now_us) < deadline)) || die "the screen for $name.png does not settle"
        first=$second
    done
    printf '%s\n' "$second" >"$work/$name.capture"
    "$to_ans" <"$work/$name.capture" >"$work/$name.ans" ||
        die "the screen for $name.png cannot be turned into an ANSI file"
    ansilove -q -c 80 -b 9 -f 80x25 -o "$work/$name.png" "$work/$name.ans" >&2 ||
        die "ansilove failed on $name.ans"
    # The PNG's header: width and height, 4 bytes each, from byte 16.
    local size
    size=$(od -An -tu1 -j16 -N8 "$work/$name.png" |
        awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [[ $size == 720x400 ]] || die "$name.png is $size, not the 80x25 screen's 720x400"
    pictures+=("$name")
    say "$name.png"
}

# --- drawing in the editor ----------------------------------------------
# The editing cursor (x, y: column and drawing line) and the character set
# are followed here, so that each step can wait for the status line to show
# the position it must end at.

x=1 y=1 set=0

at() { wait_for "the cursor at X:$x Y:$y" "X:$x Y:$y P:"; }

move_to() {
    local moves=(Home)
    while ((y < $1)); do moves+=(Down) && ((y += 1)); done
    while ((y > $1)); do moves+=(Up) && ((y -= 1)); done
    x=1
    while ((x < $2)); do moves+=(Right) && ((x += 1)); done
    keys "${moves[@]}"
    at
}

draw() {
    keys -l "$1"
    ((x += ${#1}))
    at
}

# Presses a function key COUNT times; F1-F8 write and step right, wrapping
# within the line.
fkey() {
    local key=$1 count=$2 presses=()
    for ((i = 0; i < count; i++)); do presses+=("$key"); done
    keys "${presses[@]}"
    x=$(((x - 1 + count) % 80 + 1))
    at
}

use_set() {
    local letters=ABCDEFGHIJKLMNOP presses=()
    local want=${letters%%"$1"*}
    want=${#want}
    while ((set != want)); do presses+=(F10) && set=$(((set + 1) % 16)); done
    ((${#presses[@]} == 0)) || keys "${presses[@]}"
    wait_for "character set $1" "Set:$1 "
}

# Sets the foreground colour with the picker: all the way left, then right.
fg=15
foreground() {
    ((fg != $1)) || return 0
    local presses=()
    keys M-f
    wait_for "the foreground picker" "Foreground Color"
    for ((i = 0; i < 15; i++)); do presses+=(Left); done
    for ((i = 0; i < $1; i++)); do presses+=(Right); done
    keys "${presses[@]}"
    wait_for "colour $1 in the picker" "color:$1 "
    keys Enter
    wait_gone "the foreground picker" "Foreground Color"
    fg=$1
}

background() {
    local presses=()
    keys M-b
    wait_for "the background picker" "Background Color"
    for ((i = 0; i < 7; i++)); do presses+=(Left); done
    for ((i = 0; i < $1; i++)); do presses+=(Right); done
    keys "${presses[@]}" Enter
    wait_gone "the background picker" "Background Color"
}

# Types TEXT from drawing line LINE, column COLUMN, in foreground COLOUR.
put() {
    foreground "$3"
    move_to "$1" "$2"
    draw "$4"
}

# A harbour's sign, not quite finished: block letters and a lighthouse
# typed as glyphs, the sea drawn with the function keys' sets, and two lines
# of text, the second still being typed.
draw_picture() {
    #  line col colour text
    put 2 5 12 "█▀▀█"
    put 3 5 12 "█▀▀█"
    put 4 5 12 "▀  ▀"
    put 2 10 14 "█▄ █"
    put 3 10 14 "█ ▀█"
    put 4 10 14 "▀  ▀"
    put 2 15 10 "█▀▀▀"
    put 3 15 10 "▀▀▀█"
    put 4 15 10 "▀▀▀▀"
    put 2 20 11 "▀█▀"
    put 3 20 11 " █ "
    put 4 20 11 "▀▀▀"

    put 1 34 15 "·"
    put 1 76 15 "·"
    put 4 44 7 "*"
    put 6 29 8 "·"
    put 6 74 7 "*"

    put 2 62 12 "▄█▄"
    put 3 59 14 "═══ ☼ ═══"
    put 4 62 15 "▐█▌"
    put 5 62 12 "▐█▌"
    put 6 62 15 "███"
    put 7 61 12 "▐███▌"
    put 8 60 7 "▄█████▄"

    foreground 9
    move_to 9 1
    use_set G
    fkey F1 8 && fkey F2 8 && fkey F3 8
    use_set L
    fkey F4 32
    use_set G
    fkey F3 8 && fkey F2 8 && fkey F1 8

    foreground 15
    background 1
    move_to 15 5
    draw " ≡ Harbour Lights BBS ≡ "
    background 0
    put 17 5 11 "open all night · 24"
}

# --- the tour -----------------------------------------------------------

cp "$art" "$work/COLOUR-LOGO.ANS"  # the prompt upper-cases what is typed
start_program

wait_for "the title page" "presented by" "press any key"
shoot start
keys Enter
wait_for "the quick start page" "quick start" "press any key to begin"
shoot quick-start
keys Enter
wait_for "the menu bar" "Tarnwick:Glyphmere"
wait_until "the menu bar's cursor" cursor_at 0,2

keys Escape
wait_for "the editor's status line" "Set:A " "X:1 Y:1 P:0"
draw_picture
shoot editor

keys M-f
wait_for "the foreground picker" "Foreground Color" "color:11 "
shoot foreground-picker
keys Enter
wait_gone "the foreground picker" "Foreground Color"

keys M-h
wait_for "the help page" "keys while drawing" "press any key to go back to the drawing"
shoot help
keys Space
wait_gone "the help page" "keys while drawing"

keys Escape
wait_until "the menu bar's cursor" cursor_at 0,2
keys Right Enter  # from the first item to File
wait_for "the File menu" "FILES" "Load(ALT-L)" "Return To Editing"
shoot file-menu
keys Up Enter  # up from Load to Return To Editing
wait_gone "the File menu" "Return To Editing"

keys Escape
wait_until "the editing cursor" cursor_at "$((x - 1)),$((y + 1))"
keys M-l
wait_for "the load prompt" "SCREEN.ANS____"
keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
keys -l colour-logo.ans
wait_for "the file's name in the prompt" "COLOUR-LOGO.ANS____"
keys Enter
wait_until "the loaded file" shows "Set:"
wait_gone "the load prompt" "COLOUR-LOGO.ANS"
[[ -n $(sed -n '3,24p' <<<"$shown" | tr -d ' \n') ]] || die "the loaded file left the drawing empty"
shoot loaded

keys Escape
wait_until "the menu bar's cursor" cursor_at 0,2
keys Left Enter  # the menu bar starts on its first item; Left wraps to Exit
end_awaited=1
wait_for "the program's end" "[exit 0]"

mkdir -p "$docs"
for name in "${pictures[@]}"; do cp "$work/$name.png" "$docs/$name.png"; done
say "${#pictures[@]} pictures in $docs"
