#!/bin/sh
# Checks the Debian package `make package` made, beyond what lintian checks:
# the README's links lead to files of the package, the compressed documents
# are gzip -9n (no name, no time: the same text makes the same bytes), the
# program is built as Debian builds its packages (the C++ runtime shared,
# bind now, stack protector, fortified calls), and the package depends on the
# library the picture export draws with.
#   scripts/check-package.sh glyphmere_VERSION_ARCH.deb
set -eu
deb=${1:?usage: scripts/check-package.sh PACKAGE.deb}
dir=$(mktemp -d "${TMPDIR:-/tmp}/glyphmere-package.XXXXXX")
trap 'rm -rf "$dir"' EXIT
dpkg-deb -x "$deb" "$dir"
failed=0
fail() {
    echo "check-package: $*" >&2
    failed=1
}

doc="$dir/usr/share/doc/glyphmere"
for f in usr/bin/glyphmere usr/share/glyphmere/help.dat usr/share/man/man1/glyphmere.1.gz \
         usr/share/doc/glyphmere/README.md usr/share/doc/glyphmere/copyright usr/share/doc/glyphmere/changelog.gz; do
    [ -f "$dir/$f" ] || fail "the package has no $f"
done

# Every link of the README to a file (not a web page, not an anchor).
for link in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](\(.*\))$/\1/' | sort -u); do
    [ -e "$doc/$link" ] || fail "README.md links to $link, which the package does not have"
done

# gzip's header: byte 4 holds the flags (8: a file name follows), bytes 5-8
# the time; -9 leaves 2 in byte 9.
for gz in "$dir/usr/share/man/man1/glyphmere.1.gz" "$doc/changelog.gz"; do
    [ -f "$gz" ] || continue
    header=$(od -An -tu1 -N10 "$gz" | tr -s ' ')
    set -- $header
    [ "$4" -eq 0 ] && [ "$5" -eq 0 ] && [ "$6" -eq 0 ] && [ "$7" -eq 0 ] && [ "$8" -eq 0 ] && [ "$9" -eq 2 ] ||
        fail "${gz#$dir/} is not compressed with gzip -9n (header: $header)"
done
[ -f "$doc/copyright" ] && head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"

program="$dir/usr/bin/glyphmere"
if [ -f "$program" ]; then
    dynamic=$(readelf -d "$program")
    echo "$dynamic" | grep -q 'NEEDED.*libstdc++\.so' || fail "the program does not link the C++ runtime shared"
    echo "$dynamic" | grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' || fail "the program is not linked with bind now"
    symbols=$(readelf --dyn-syms -W "$program")
    echo "$symbols" | grep -q '__stack_chk_fail' || fail "the program has no stack protector"
    echo "$symbols" | grep -q '__[a-z]*_chk@' || fail "the program has no fortified calls"
fi

# The picture export draws with libansilove.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -q '^ *libansilove1\( \|$\)' ||
    fail "the package does not depend on libansilove1 (Depends: $(dpkg-deb -f "$deb" Depends))"

[ "$failed" = 0 ] && echo "check-package: $deb: the README's links, gzip -9n, the copyright format, the hardening and the dependencies are right"
exit "$failed"
