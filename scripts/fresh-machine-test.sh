#!/bin/sh
# Before a release: does a new user's `make test` pass on a fresh machine?
# Builds a clean Debian bookworm folder with debootstrap holding the tools a
# fresh development machine has (compilers, CMake, GoogleTest, Google
# Benchmark, tmux, clang; none of what only the tests need), clones this
# repository's HEAD into it and, inside it:
#  1. runs `make test` as an unprivileged user: it must stop before building
#     with the one `sudo apt-get install` line;
#  2. runs `make test` as root: it must install what is missing and pass;
#  3. runs `make test` as the unprivileged user again, the packages now in:
#     it must pass too (in a build folder of that user's own).
# Needs root (debootstrap, chroot, mounts) and a Debian mirror.
#   scripts/fresh-machine-test.sh [FOLDER]   (default /var/tmp/glyphmere-fresh)
# The folder is kept for a second run, which skips debootstrap; delete it to
# start from nothing. MIRROR overrides the Debian mirror.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-/var/tmp/glyphmere-fresh}
mirror=${MIRROR:-http://deb.debian.org/debian}
# What a fresh machine of ours has that the build and the tests touch.
image_packages="build-essential cmake pkg-config libncurses-dev googletest libgtest-dev libgmock-dev
libbenchmark-dev tmux clang libclang-rt-dev git ca-certificates util-linux procps locales"

say() { echo "fresh-machine-test: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root (debootstrap, chroot and mounts)"
if ! command -v debootstrap >/dev/null 2>&1; then
    say "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
fi

if [ ! -x "$dir/usr/bin/cmake" ]; then
    say "debootstrap bookworm into $dir (a few minutes)"
    rm -rf "$dir"
    debootstrap --variant=minbase --include="$(echo $image_packages | tr ' ' ',')" bookworm "$dir" "$mirror" \
        >"$dir.debootstrap.log" 2>&1 || fail "debootstrap failed, see $dir.debootstrap.log"
fi

mounted=""
cleanup() { for m in $mounted; do umount -l "$m" 2>/dev/null || true; done; }
trap cleanup EXIT
for m in proc sys dev dev/pts; do
    mkdir -p "$dir/$m"
    case $m in
        proc) mount -t proc proc "$dir/proc" ;;
        sys) mount --rbind /sys "$dir/sys" ;;
        dev) mount --rbind /dev "$dir/dev" ;;
        dev/pts) continue ;;  # came with /dev
    esac
    mounted="$dir/$m $mounted"
done
cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
echo "deb $mirror bookworm main" >"$dir/etc/apt/sources.list"
for p in libvterm-dev ncurses-term kitty-terminfo libansilove-dev ansilove; do
    if chroot "$dir" dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii'; then
        say "removing $p, left by an earlier run"
        chroot "$dir" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$p" >/dev/null
    fi
done

say "cloning $(git -C "$root" rev-parse --short HEAD) into the folder"
rm -rf "$dir/home/newuser"
mkdir -p "$dir/home/newuser"
git clone -q "$root" "$dir/home/newuser/glyphmere"
chroot "$dir" sh -c 'id newuser >/dev/null 2>&1 || useradd -M -d /home/newuser newuser'
chroot "$dir" chown -R newuser /home/newuser

say "make test as an unprivileged user"
if out=$(chroot --userspec=newuser "$dir" env HOME=/home/newuser sh -c 'cd ~/glyphmere && make test' 2>&1); then
    fail "make test passed as a user without the packages: $out"
fi
echo "$out" | grep -q '^    sudo apt-get install .*libvterm-dev' ||
    fail "no sudo line for the missing packages; it said: $out"
[ ! -d "$dir/home/newuser/glyphmere/build" ] || fail "it built before saying what is missing"
say "  it said: $(echo "$out" | grep 'sudo apt-get')"

say "make test as root"
rm -rf "$dir/home/newuser/glyphmere/build"
chroot "$dir" env HOME=/root sh -c 'cd /home/newuser/glyphmere && make test' >"$dir.make-test.log" 2>&1 ||
    fail "make test as root failed, see $dir.make-test.log"
grep -E '^make test: installing|tests passed' "$dir.make-test.log" | sed 's/^/  /'

say "make test as the unprivileged user, the packages now in"
chroot --userspec=newuser "$dir" env HOME=/home/newuser sh -c 'cd ~/glyphmere && make test BUILD_DIR=build-newuser' \
    >"$dir.make-test-newuser.log" 2>&1 ||
    fail "make test as an unprivileged user failed, see $dir.make-test-newuser.log"
grep -E 'tests passed' "$dir.make-test-newuser.log" | sed 's/^/  /'
say "passed"
