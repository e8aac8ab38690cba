# SPDX-License-Identifier: AGPL-3.0-or-later
# MuPDF from Debian's libmupdf-dev, linked statically (it ships only static
# archives), with the shared libraries of its third-party dependencies.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(MUPDF_LIBRARY NAMES libmupdf.a REQUIRED)
find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a REQUIRED)
pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz libopenjp2 jbig2dec zlib libjpeg)
find_library(MUJS_LIBRARY NAMES mujs REQUIRED)
find_library(GUMBO_LIBRARY NAMES gumbo REQUIRED)

add_library(tovpdf_mupdf INTERFACE)
target_include_directories(tovpdf_mupdf SYSTEM INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(tovpdf_mupdf INTERFACE
  ${MUPDF_LIBRARY} ${MUPDF_THIRD_LIBRARY} ${MUJS_LIBRARY} ${GUMBO_LIBRARY}
  PkgConfig::MUPDF_DEPS m)
add_library(tovpdf::mupdf ALIAS tovpdf_mupdf)
