# SPDX-License-Identifier: AGPL-3.0-or-later
# Installing and packaging: `cmake --install BUILD --prefix P` and the Debian
# packages that CPack makes (libtovpdf, libtovpdf-dev, tovpdf, libtovpdf-dbg).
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
find_program(TOVPDF_OBJCOPY NAMES objcopy REQUIRED)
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
install(FILES ${debug_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/.debug COMPONENT debug)
install(FILES ${stripped_dir}/libtovpdf.so DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf.h ${PROJECT_SOURCE_DIR}/include/tovpdf/tovpdf_reader.h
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
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovpdf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TovPdf developers")
set(CPACK_PACKAGE_CONTACT "TovPdf developers <tovpdf@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PDF module for pen-enabled e-paper readers")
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

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtovpdf)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "PDF module for pen-enabled e-paper readers (shared library)\n libtovpdf.so: open, render, select text, ink, mark and save PDF files through\n reference-counted interfaces; MuPDF inside, hidden.")
# The library's own dependencies (FreeType, HarfBuzz, OpenJPEG, ...) from
# what it links, through dpkg-shlibdeps.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtovpdf-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtovpdf (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "PDF module for pen-enabled e-paper readers (development files)\n The public headers tovpdf/tovpdf.h and tovpdf/tovpdf_reader.h, the link to the library and tovpdf.pc.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tovpdf)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION graphics)
# Its one library of this project is libtovpdf itself, which dpkg-shlibdeps
# cannot look up before it is installed.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS
  "libtovpdf (= ${PROJECT_VERSION}), libpng16-16, libstdc++6, libgcc-s1, libc6")
set(CPACK_COMPONENT_CLI_DESCRIPTION
  "command-line host of the TovPdf module\n tovpdf info, render, thumbs, text, images2pdf, ink, mark, annots, erase, save.")

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME libtovpdf-dbg)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "libtovpdf (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "debug information of libtovpdf\n For gdb: it finds the file beside the library by its debug link.")

include(CPack)
