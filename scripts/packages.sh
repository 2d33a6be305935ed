#!/bin/sh
# Makes sure the Debian packages a make target needs are installed, before
# anything is built: `make run`, `make test`, `make bench` and `make package`
# call it with their own name.
#   run as root:  installs what is missing (one apt-get update, one install)
#   as any other user: prints the one sudo line that installs it, exits 1
# Elsewhere than on Debian (no dpkg-query) it checks nothing and lets CMake
# say what it cannot find.
#   scripts/packages.sh run|test|bench|package|list TARGET
set -eu

# What each target needs beyond the one before it. libansilove draws the
# picture export's PNG.
run_packages="build-essential cmake libncurses-dev libansilove-dev"
# libvterm is the reference terminal the renderer and the pty tests read with;
# ncurses-term and kitty-terminfo hold the terminfo entries of the terminals
# the renderer is checked against (st, rxvt-unicode, kitty); clang and its
# runtime build the fuzz targets; tmux runs the end-to-end tests; the
# pictures are checked against the ansilove command's, read back with libpng;
# groff lays out the manual page to check that it fits its lines.
test_packages="$run_packages pkg-config googletest libgtest-dev libvterm-dev ncurses-term kitty-terminfo tmux clang libclang-rt-dev ansilove libpng-dev groff-base"
bench_packages="$test_packages libbenchmark-dev"
# lintian checks the package `make package` makes.
package_packages="$run_packages lintian"

packages_for() {
    case "$1" in
        run) echo "$run_packages" ;;
        test|fuzz) echo "$test_packages" ;;
        bench) echo "$bench_packages" ;;
        package) echo "$package_packages" ;;
        *) echo "scripts/packages.sh: no such target: $1" >&2; exit 2 ;;
    esac
}

if [ "${1:-}" = list ]; then
    packages_for "${2:?list needs a target}"
    exit 0
fi
target=${1:?usage: scripts/packages.sh run|test|bench|package|list TARGET}
wanted=$(packages_for "$target")

command -v dpkg-query >/dev/null 2>&1 || exit 0

missing=""
for p in $wanted; do
    case "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)" in
        ii*) ;;
        *) missing="$missing $p" ;;
    esac
done
missing=${missing# }
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "make $target needs Debian packages that are not installed; install them with:" >&2
    echo "    sudo apt-get install $missing" >&2
    exit 1
fi

echo "make $target: installing the missing Debian packages: $missing"
log=$(mktemp "${TMPDIR:-/tmp}/glyphmere-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
if ! { DEBIAN_FRONTEND=noninteractive apt-get update -q &&
       DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "make $target: installing $missing failed (apt-get's output is above)" >&2
    exit 1
fi
