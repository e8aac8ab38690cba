# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by CPack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# mends two things CPack 3.25 gets wrong in them, and builds each package
# again with dpkg-deb.
#
#  * Installed-Size: CPack counts a symbolic link as the size of the file it
#    points to (libtovpdf.so.0 counted the library twice). It is counted
#    again here as dpkg-gencontrol counts it: each file's size in KiB,
#    rounded up, and one KiB for every other entry.
#  * ldconfig: CPack calls ldconfig from postinst and postrm scripts of its
#    own; Debian's policy asks for dpkg's ldconfig trigger instead. A package
#    with a shlibs file gets the trigger, and CPack's scripts go when they do
#    nothing else.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(name ${deb} NAME_WE)
  set(tree ${CPACK_TEMPORARY_DIRECTORY}/fixup/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  if(EXISTS ${tree}/DEBIAN/shlibs)
    foreach(script postinst postrm)
      if(EXISTS ${tree}/DEBIAN/${script})
        file(READ ${tree}/DEBIAN/${script} body)
        string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" "" rest "${body}")
        if(rest STREQUAL "")
          file(REMOVE ${tree}/DEBIAN/${script})
        endif()
      endif()
    endforeach()
    file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  endif()

  set(kib 0)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${tree}/*)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^${tree}/DEBIAN(/|$)")
      continue()
    endif()
    if(IS_SYMLINK ${entry} OR IS_DIRECTORY ${entry})
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE ${entry} bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${kib}" control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")

  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
