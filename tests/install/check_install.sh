#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the build into a fresh prefix, as a user would, and checks what
# arrived: a host built with pkg-config alone (by hand and from CMake, as the
# README shows it) and the installed tovpdf both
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

# The same host from a CMake project, in the README's form (pkg_check_modules
# with an imported target), found through CMAKE_PREFIX_PATH alone.
mkdir "$work/cmake-host"
cp "$here/install_host.cpp" "$work/cmake-host/host.cpp"
cat >"$work/cmake-host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(host CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVPDF REQUIRED IMPORTED_TARGET tovpdf)
add_executable(host host.cpp)
target_link_libraries(host PRIVATE PkgConfig::TOVPDF)
CMAKE
(unset PKG_CONFIG_PATH
 cmake -S "$work/cmake-host" -B "$work/cmake-host/build" -DCMAKE_PREFIX_PATH="$prefix" &&
 cmake --build "$work/cmake-host/build") >"$work/cmake-host.log" 2>&1 ||
  { cat "$work/cmake-host.log" >&2; fail "the README's CMake form does not build a host"; }
out=$("$work/cmake-host/build/host" "$work/sample.pdf") || fail "the host built with CMake does not run"
[ "$out" = "3 pages, title TovPdf sample" ] || fail "the CMake host printed: $out"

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
