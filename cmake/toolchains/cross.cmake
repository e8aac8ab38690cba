# SPDX-License-Identifier: AGPL-3.0-or-later
# Cross builds for the device's processors with Debian's cross toolchains
# (scripts/cross-build): TOVPDF_CROSS_TRIPLET (aarch64-linux-gnu,
# arm-linux-gnueabihf) and TOVPDF_CROSS_ROOT (the folder where the
# architecture's engine and libraries are unpacked), both given on the
# command line. Programs built run under qemu-user, for the tests.
# CMake reads this file again where the command line's variables are not
# set (the compiler checks' projects): they are kept in the environment.
foreach(var TOVPDF_CROSS_TRIPLET TOVPDF_CROSS_ROOT)
  if(${var})
    set(ENV{${var}} "${${var}}")
  else()
    set(${var} "$ENV{${var}}")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
if(TOVPDF_CROSS_TRIPLET MATCHES "^aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(qemu qemu-aarch64)
else()
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(qemu qemu-arm)
  # GCC notes on 32-bit ARM every function that passes such a structure as
  # an initializer list by value, whose passing changed in GCC 7.1: a note
  # for programs mixing objects of older compilers, which nothing here does.
  string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
endif()
set(CMAKE_C_COMPILER ${TOVPDF_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TOVPDF_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TOVPDF_CROSS_TRIPLET})

# Headers and libraries of the target from the unpacked root (and the
# toolchain's own C library); programs (pkg-config, objcopy) from the build
# machine.
set(CMAKE_FIND_ROOT_PATH ${TOVPDF_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${TOVPDF_CROSS_ROOT}/usr/lib/${TOVPDF_CROSS_TRIPLET}/pkgconfig:${TOVPDF_CROSS_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TOVPDF_CROSS_ROOT})
# Debian's multiarch headers (jconfig.h, ...) of the target.
string(APPEND CMAKE_C_FLAGS_INIT " -isystem ${TOVPDF_CROSS_ROOT}/usr/include/${TOVPDF_CROSS_TRIPLET}")
string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${TOVPDF_CROSS_ROOT}/usr/include/${TOVPDF_CROSS_TRIPLET}")
# The unpacked libraries depend on one another: the linker finds them there.
foreach(dir usr/lib/${TOVPDF_CROSS_TRIPLET} lib/${TOVPDF_CROSS_TRIPLET})
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${TOVPDF_CROSS_ROOT}/${dir}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${TOVPDF_CROSS_ROOT}/${dir}")
endforeach()
# The tests' programs run under the emulator (test discovery, ctest).
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L ${TOVPDF_CROSS_ROOT})
