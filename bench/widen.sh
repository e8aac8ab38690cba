#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Widening a page to BGRA, here and on the device's processors under
# qemu-user: Render's step (SSSE3 / NEON), the portable word step and one
# pixel at a time, each as a ratio to the last in the same run.
#
#   bench/widen.sh [ARCH...]    (default: x86-64 here, then arm64 and armhf)
#
# The program is compiled as the module compiles the file (-O2, static for
# the emulator) with the architecture's cross compiler
# (crossbuild-essential-arm64 / -armhf; `./dev deps cross-arm64` installs it).
# Under the emulator the times are the emulator's, not the device's: the
# ratios say whether a step still pays, not how fast the device is.
set -euo pipefail
cd "$(dirname "$0")/.."
out=bench/out/widen
mkdir -p "$out"
archs=("${@:-native}")
[ $# -gt 0 ] || archs=(native arm64 armhf)
for arch in "${archs[@]}"; do
  case "$arch" in
    native) cxx=c++; run=() ;;
    arm64) cxx=aarch64-linux-gnu-g++; run=(qemu-aarch64) ;;
    armhf) cxx=arm-linux-gnueabihf-g++; run=(qemu-arm) ;;
    *) echo "widen.sh: unknown architecture '$arch'" >&2; exit 2 ;;
  esac
  if ! command -v "$cxx" >/dev/null || { [ ${#run[@]} -gt 0 ] && ! command -v "${run[0]}" >/dev/null; }; then
    echo "== $arch: skipped (no $cxx or ${run[*]:-})"
    continue
  fi
  "$cxx" -std=c++17 -O2 -static -I. bench/widen_bench.cpp page/opaque_pixels.cpp -o "$out/widen_bench-$arch"
  echo "== $arch"
  "${run[@]}" "$out/widen_bench-$arch" "${ROUNDS:-5}" "${REPS:-10}"
done
