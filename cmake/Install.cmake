# SPDX-License-Identifier: AGPL-3.0-or-later
# Installing and packaging: `cmake --install BUILD --prefix P` and the Debian
# packages that CPack makes (libtovpdf0, libtovpdf-dev, tovpdf, libtovpdf0-dbg).
#
#  * The library is installed stripped; its debug information goes beside it
#    as LIBDIR/.debug/libtovpdf.so.VERSION.debug, which the stripped file
#    names through a GNU debug link (gdb finds it there by itself).
#  * tovpdf.pc is written at install time for the prefix actually used, so
#    `--prefix P` needs no new configure. Outside the system's library
#    folders its Libs carry a run path, so that a host built with
#    `pkg-config --libs tovpdf` runs without LD_LIBRARY_PATH.
#  * The command-line host finds the library through a run path relative to
#    itself ($ORIGIN/../LIBDIR), wherever the prefix is moved.

set(TOVPDF_LIBRARY_FILE libtovpdf.so.${PROJECT_VERSION})
set(stripped_dir ${CMAKE_BINARY_DIR}/stripped)
set(stripped ${stripped_dir}/${TOVPDF_LIBRARY_FILE})
set(debug_file ${stripped_dir}/${TOVPDF_LIBRARY_FILE}.debug)
# The toolchain's objcopy (a cross build's, for its architecture's library).
set(TOVPDF_OBJCOPY ${CMAKE_OBJCOPY})
if(NOT TOVPDF_OBJCOPY)
  message(FATAL_ERROR "no objcopy for ${CMAKE_CXX_COMPILER}")
endif()
add_custom_command(
  OUTPUT ${stripped} ${debug_file} ${stripped_dir}/libtovpdf.so.0 ${stripped_dir}/libtovpdf.so
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stripped_dir}
  COMMAND ${TOVPDF_OBJCOPY} --only-keep-debug $<TARGET_FILE:tovpdf> ${debug_file}
  COMMAND ${TOVPDF_OBJCOPY} --strip-debug --strip-unneeded --add-gnu-debuglink=${debug_file}
          $<TARGET_FILE:tovpdf> ${stripped}
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${TOVPDF_LIBRARY_FILE} ${stripped_dir}/libtovpdf.so.0
  COMMAND ${CMAKE_COMMAND} -E create_symlink libtovpdf.so.0 ${stripped_dir}/libtovpdf.so
  DEPENDS tovpdf
  COMMENT "Stripping libtovpdf.so (debug information kept apart)")
add_custom_target(tovpdf_stripped ALL DEPENDS ${stripped} ${debug_file})

install(FILES ${stripped} ${stripped_dir}/libtovpdf.so.0
  DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT runtime)
# Beside the library in .debug; in the system's prefix (a package) in
# Debian's folder of debug files, /usr/lib/debug/PATH, where gdb looks too.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(debug_dir \"/usr/lib/debug/usr/${CMAKE_INSTALL_LIBDIR}\")
  else()
    set(debug_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/.debug\")
  endif()
  # (file(INSTALL) puts DESTDIR before an absolute destination itself.)
  file(INSTALL \"${debug_file}\" DESTINATION \"\${debug_dir}\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
" COMPONENT debug)
install(FILES ${stripped_dir}/libtovpdf.so DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf.h ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf_reader.h
  ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf_epaper.h
  ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf_notes.h
  ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf_pages.h
  ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf_prepare.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tovpdf COMPONENT dev)

# tovpdf.pc, for the prefix of this install (CMAKE_INSTALL_PREFIX is the
# --prefix given to cmake --install, and DESTDIR is honoured).
install(CODE "
  set(libdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
  # pkg-config splits its output at spaces unless they are escaped.
  string(REPLACE \" \" \"\\\\ \" TOVPDF_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(TOVPDF_PC_LIBDIR \"\\\${prefix}/${CMAKE_INSTALL_LIBDIR}\")
  set(TOVPDF_PC_INCLUDEDIR \"\\\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\")
  set(TOVPDF_PC_VERSION \"${PROJECT_VERSION}\")
  set(TOVPDF_PC_RPATH \"-Wl,-rpath,\\\${libdir} \")
  foreach(system /lib /lib64 /usr/lib /usr/lib64 /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
    if(libdir STREQUAL system)
      set(TOVPDF_PC_RPATH \"\")
    endif()
  endforeach()
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/tovpdf.pc.in\"
    \"\$ENV{DESTDIR}\${libdir}/pkgconfig/tovpdf.pc\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${libdir}/pkgconfig/tovpdf.pc\")
" COMPONENT dev)

# ---------------------------------------------------------------------------
# Debian packages: cpack -G DEB in the build folder (scripts/check-debian-packages).
# ---------------------------------------------------------------------------
set(TOVPDF_MAINTAINER "TovPdf developers <tovpdf-devel@tovpdf.org>")

# Each package's copyright file (the module's, MuPDF's and what the library
# carries of it) and changelog, in its documentation folder as Debian's
# policy asks. The engine's part is read from Debian's own copyright file of
# the engine linked.
set(debian_dir ${CMAKE_BINARY_DIR}/debian)
get_filename_component(mupdf_prefix ${MUPDF_INCLUDE_DIR} DIRECTORY)
find_file(TOVPDF_MUPDF_COPYRIGHT copyright PATHS ${mupdf_prefix}/share/doc/libmupdf-dev /usr/share/doc/libmupdf-dev
  NO_DEFAULT_PATH REQUIRED)
add_custom_command(
  OUTPUT ${debian_dir}/copyright
  COMMAND ${CMAKE_COMMAND} -E make_directory ${debian_dir}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-debian-copyright ${TOVPDF_MUPDF_COPYRIGHT} ${debian_dir}/copyright
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-debian-copyright ${PROJECT_SOURCE_DIR}/cmake/debian/copyright.head
          ${TOVPDF_MUPDF_COPYRIGHT}
  COMMENT "The Debian packages' copyright file"
  VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_dir}/changelog @ONLY)
find_program(TOVPDF_GZIP NAMES gzip REQUIRED)
add_custom_command(
  OUTPUT ${debian_dir}/changelog.gz
  COMMAND ${TOVPDF_GZIP} -9nf -k ${debian_dir}/changelog
  DEPENDS ${debian_dir}/changelog
  VERBATIM)
add_custom_target(tovpdf_debian_docs ALL DEPENDS ${debian_dir}/copyright ${debian_dir}/changelog.gz)
set(TOVPDF_DEBIAN_PACKAGES runtime libtovpdf0 dev libtovpdf-dev cli tovpdf debug libtovpdf0-dbg)
while(TOVPDF_DEBIAN_PACKAGES)
  list(POP_FRONT TOVPDF_DEBIAN_PACKAGES component package)
  install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT ${component})
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovpdf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TovPdf developers")
set(CPACK_PACKAGE_CONTACT "${TOVPDF_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVPDF_MAINTAINER}")
# (No package-wide summary: CPack would put it before each package's own
# description.)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install scripts see the packaging prefix itself (and a DESTDIR), so
# tovpdf.pc names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev cli debug)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Quick to make; dpkg reads it as well as xz.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Files and folders owned by root, whoever builds the packages.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The library. Its package is named by its soname (libtovpdf.so.0), as
# Debian's policy names shared-library packages; the shlibs file tells
# dpkg-shlibdeps what a program linked against it depends on, and the ldconfig
# trigger updates the loader's cache (CPack adds the trigger with the shlibs).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtovpdf0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "PDF engine module for pen-enabled e-paper readers
libtovpdf is the PDF module of a document reader for pen tablets with
e-paper screens. Through a small family of reference-counted C++
interfaces it opens PDF files, renders pages into BGRA bitmaps, selects
and copies text, draws pen strokes as ink annotations, highlights,
underlines and strikes out text, finds and erases annotations, saves by
appending an incremental update, writes page thumbnails in the background
and makes PDF files from folders of pictures.

The MuPDF engine is linked in and hidden. This package holds the shared
library.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# CJK, symbol and other fallback fonts come from the system (fontconfig).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-droid-fallback, fonts-noto-core")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtovpdf-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtovpdf0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "PDF engine module for pen-enabled e-paper readers - development files
libtovpdf is the PDF module of a document reader for pen tablets with
e-paper screens: rendering, text selection, ink and text-markup
annotations and incremental saving through reference-counted C++
interfaces.

This package holds what a host needs to build against the library: the
headers tovpdf/tovpdf.h, tovpdf/tovpdf_reader.h, tovpdf/tovpdf_epaper.h and
tovpdf/tovpdf_notes.h, the link to the shared library and the pkg-config file tovpdf.pc.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tovpdf)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION graphics)
# Its one library of this project is libtovpdf0 itself, which dpkg-shlibdeps
# cannot look up before it is installed.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS
  "libtovpdf0 (>= ${PROJECT_VERSION}), libpng16-16, libstdc++6, libgcc-s1, libc6")
set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line tool for PDF files on pen-enabled e-paper readers
tovpdf does from a shell what a reader does through libtovpdf: show a PDF
file's metadata and pages, render a page to PNG, write thumbnails of every
page, print and search the text, list the outline, links and page labels,
draw ink strokes, highlight, underline or strike out text, list and erase
annotations and append them to the file as an incremental update, and make
a PDF file from a folder of pictures.")

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME libtovpdf0-dbg)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "libtovpdf0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "PDF engine module for pen-enabled e-paper readers - debugging symbols
libtovpdf is the PDF module of a document reader for pen tablets with
e-paper screens.

This package holds the debug information of the shared library, which gdb
finds through the library's debug link.")

# Installed-Size and the ldconfig trigger, mended after CPack (see the script).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianFixup.cmake)

include(CPack)
