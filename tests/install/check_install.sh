#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the build into a fresh prefix, as a user would, and checks what
# arrived: a host built with pkg-config alone and the installed tovpdf both
# run without LD_LIBRARY_PATH, the library is stripped and its debug
# information sits apart, found through its debug link.
#
#   check_install.sh BUILD_DIR SAMPLE_MAKER
set -euo pipefail
build=$1
make_sample=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
"$make_sample" "$work/sample.pdf"

fail() { echo "check_install: $*" >&2; exit 1; }

# A host from pkg-config alone.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
flags=$(pkg-config --cflags --libs tovpdf) || fail "pkg-config does not know tovpdf"
[ "$(pkg-config --variable=prefix tovpdf)" = "${prefix// /\\ }" ] || fail "tovpdf.pc names another prefix"
# As a Makefile's shell reads it: the escaped spaces are the shell's.
eval "c++ -std=c++17 '$here/install_host.cpp' -o '$work/host' $flags"
out=$("$work/host" "$work/sample.pdf") || fail "the host built with pkg-config does not run"
[ "$out" = "3 pages, title TovPdf sample" ] || fail "the host printed: $out"

# The installed command-line host, through its relative run path: also
# after the prefix is moved.
grep -q "^Pages: *3$" <("$prefix/bin/tovpdf" info "$work/sample.pdf") || fail "the installed tovpdf does not run"
mv "$prefix" "$work/moved"
"$work/moved/bin/tovpdf" --version >/dev/null || fail "tovpdf does not run from a moved prefix"
mv "$work/moved" "$prefix"

# Stripped, with its debug information apart and linked. (grep -q reads
# from a process substitution, not a pipe: it stops at the first match, and
# under pipefail the writer's SIGPIPE would fail the check.)
lib="$prefix/lib/libtovpdf.so.0"
grep -q '\.debug_info' <(readelf -S "$lib") && fail "the installed library carries debug information"
debug="$prefix/lib/.debug/$(basename "$(readlink -f "$lib")").debug"
grep -q '\.debug_info' <(readelf -S "$debug") || fail "no debug information in $debug"
grep -q "$(basename "$debug")" <(readelf -p .gnu_debuglink "$lib") || fail "no debug link to $debug"
echo "check_install: all good ($(du -h "$(readlink -f "$lib")" | cut -f1) library, $(du -h "$debug" | cut -f1) debug file)"
