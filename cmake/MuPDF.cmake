# SPDX-License-Identifier: AGPL-3.0-or-later
# MuPDF from Debian's libmupdf-dev, linked statically (it ships only static
# archives), with the shared libraries of its third-party dependencies.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(MUPDF_LIBRARY NAMES libmupdf.a REQUIRED)
find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a REQUIRED)
# fontconfig finds the system's fonts for what is not built in (below).
pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz libopenjp2 jbig2dec zlib libjpeg fontconfig)
find_library(MUJS_LIBRARY NAMES mujs REQUIRED)
find_library(GUMBO_LIBRARY NAMES gumbo REQUIRED)

# The engine's built-in fonts. One member of the archive (noto.o) defines
# the font lookups and names every font the engine was built with, so
# linking any lookup links 41 MB of fonts, most of them for scripts and
# symbols a PDF seldom leaves out. By default the build links a copy of the
# archive in which that member is replaced by engine/base14_fonts.cpp: the
# base-14 fonts stay built in (they draw every page whose fonts are embedded
# or standard exactly as before) and the rest comes from the system's fonts
# (engine/system_fonts.cpp). ON links the archive as it is, every font
# built in.
option(TOVPDF_ALL_BUILTIN_FONTS "Link every font the engine has built in (about 41 MB)" OFF)
set(TOVPDF_FONT_MEMBER noto.o)
set(mupdf_archive ${MUPDF_LIBRARY})
if(NOT TOVPDF_ALL_BUILTIN_FONTS)
  execute_process(COMMAND ${CMAKE_AR} t ${MUPDF_LIBRARY} OUTPUT_VARIABLE mupdf_members RESULT_VARIABLE ar_status)
  string(REGEX MATCH "(^|\n)${TOVPDF_FONT_MEMBER}\n" font_member "${mupdf_members}")
  if(NOT ar_status EQUAL 0 OR NOT font_member)
    message(FATAL_ERROR "${MUPDF_LIBRARY} has no member ${TOVPDF_FONT_MEMBER}: "
                        "configure with -DTOVPDF_ALL_BUILTIN_FONTS=ON to link it as it is")
  endif()
  add_library(tovpdf_base14_fonts OBJECT ${PROJECT_SOURCE_DIR}/engine/base14_fonts.cpp)
  target_include_directories(tovpdf_base14_fonts PRIVATE ${PROJECT_SOURCE_DIR})
  target_include_directories(tovpdf_base14_fonts SYSTEM PRIVATE ${MUPDF_INCLUDE_DIR})
  target_compile_options(tovpdf_base14_fonts PRIVATE -Wall -Wextra)
  set_target_properties(tovpdf_base14_fonts PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden)
  set(mupdf_archive ${CMAKE_BINARY_DIR}/mupdf/libmupdf.a)
  add_custom_command(
    OUTPUT ${mupdf_archive}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/mupdf
    COMMAND ${CMAKE_COMMAND} -E copy ${MUPDF_LIBRARY} ${mupdf_archive}.tmp
    COMMAND ${CMAKE_AR} d ${mupdf_archive}.tmp ${TOVPDF_FONT_MEMBER}
    COMMAND ${CMAKE_AR} q ${mupdf_archive}.tmp $<TARGET_OBJECTS:tovpdf_base14_fonts>
    COMMAND ${CMAKE_RANLIB} ${mupdf_archive}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${mupdf_archive}.tmp ${mupdf_archive}
    DEPENDS ${MUPDF_LIBRARY} tovpdf_base14_fonts $<TARGET_OBJECTS:tovpdf_base14_fonts>
    COMMENT "The engine's archive with the base-14 fonts built in, no others"
    VERBATIM)
  add_custom_target(tovpdf_mupdf_archive DEPENDS ${mupdf_archive})
endif()

add_library(tovpdf_mupdf INTERFACE)
target_include_directories(tovpdf_mupdf SYSTEM INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(tovpdf_mupdf INTERFACE
  ${mupdf_archive} ${MUPDF_THIRD_LIBRARY} ${MUJS_LIBRARY} ${GUMBO_LIBRARY}
  PkgConfig::MUPDF_DEPS m)
if(TOVPDF_ALL_BUILTIN_FONTS)
  target_compile_definitions(tovpdf_mupdf INTERFACE TOVPDF_ALL_BUILTIN_FONTS)
else()
  add_dependencies(tovpdf_mupdf tovpdf_mupdf_archive)
endif()
add_library(tovpdf::mupdf ALIAS tovpdf_mupdf)
