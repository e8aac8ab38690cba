# SPDX-License-Identifier: AGPL-3.0-or-later
# The module's folders are layers, and the build holds them to it.
#
# tovpdf_layer(NAME BELOW folder...) makes one static library, tovpdf_NAME,
# of the folder's sources. BELOW names the folders directly under it; the
# library links them PRIVATE, and sees (includes) them and everything under
# them, nothing else. Seeing is made real by the include path: the folder is
# compiled against an include root of its own (build/layers/NAME) that holds a
# link to each folder it may see, and not against the source root, so an
# include of a folder above it (or beside it) does not compile. Every layer
# sees the public header. A call upward that slipped past that (a function
# declared by hand) does not link either: tovpdf_layer_link_check makes, per
# layer, a shared object of the whole layer and only what is below it, with
# no undefined symbol allowed.
#
# The layers are listed in the top-level CMakeLists.txt, bottom first.

set(TOVPDF_LAYER_TARGETS "")

# TOVPDF_UNITY_BUILD: a clean build compiles the files of a library or a
# program in batches, each batch as one translation unit, so that the headers
# they share (the engine's, the option parser's) are parsed and their inline
# code compiled once a batch rather than once a file: a whole build of the
# command-line host takes a sixth of the time. ./dev turns it on (its builds
# start clean); a developer's own build folder leaves it off, where a change
# to one file then compiles that file alone. A file whose file-local names
# repeat another's of its folder (the engine's device callbacks) is kept out
# (below); files with options of their own are kept out by CMake.
option(TOVPDF_UNITY_BUILD "Compile each library and the command-line host in batches of files" OFF)
function(tovpdf_unity_build target)
  if(NOT TOVPDF_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # A device of the engine names its callbacks after the device's slots
  # (FillPath, ClipText, ...), as every other device does: one translation
  # unit each.
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    if(source MATCHES "\\.cpp$")
      file(STRINGS ${source} device REGEX "fz_new_derived_device" LIMIT_COUNT 1)
      if(device)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

function(tovpdf_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "BELOW;SOURCES_EXCLUDE")
  # What the layer sees: itself and the closure of the layers below it.
  set(sees ${name})
  foreach(below IN LISTS L_BELOW)
    if(NOT TARGET tovpdf_${below})
      message(FATAL_ERROR "layer ${name}: ${below} must be listed before it")
    endif()
    list(APPEND sees ${TOVPDF_SEES_${below}})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set(TOVPDF_SEES_${name} ${sees} CACHE INTERNAL "folders that layer ${name} sees")

  # Its include root: one link per folder it sees; links of folders it no
  # longer sees go (file(REMOVE) removes a link, never what it points at).
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(GLOB present LIST_DIRECTORIES true ${root}/*)
  foreach(entry IN LISTS present)
    get_filename_component(entryName ${entry} NAME)
    if(IS_SYMLINK ${entry} AND NOT entryName IN_LIST sees)
      file(REMOVE ${entry})
    endif()
  endforeach()
  foreach(dir IN LISTS sees)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  foreach(excluded IN LISTS L_SOURCES_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${name}/${excluded})
  endforeach()
  add_library(tovpdf_${name} STATIC ${sources})
  target_include_directories(tovpdf_${name} PRIVATE ${root})
  target_include_directories(tovpdf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(tovpdf_${name} PUBLIC TOVPDF_BUILDING)
  target_link_libraries(tovpdf_${name} PUBLIC tovpdf::mupdf Threads::Threads)
  foreach(below IN LISTS L_BELOW)
    target_link_libraries(tovpdf_${name} PRIVATE tovpdf_${below})
  endforeach()
  set_target_properties(tovpdf_${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tovpdf_unity_build(tovpdf_${name})
  set(TOVPDF_LAYER_TARGETS ${TOVPDF_LAYER_TARGETS} tovpdf_${name} PARENT_SCOPE)
endfunction()

# One shared object per layer: all of the layer's objects, linked against
# the layers below it alone, with every symbol defined. Part of the default
# build, so that a call from a layer to one above it fails there. (Sanitized
# builds leave the sanitizer runtime undefined in shared objects: skipped.)
function(tovpdf_layer_link_checks)
  if(TOVPDF_SANITIZE)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/layers/link_check.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Links one layer alone (cmake/Layers.cmake).\n")
  endif()
  foreach(layer IN LISTS TOVPDF_LAYER_TARGETS)
    add_library(${layer}_link_check SHARED ${stub})
    target_link_libraries(${layer}_link_check PRIVATE
      -Wl,--whole-archive ${layer} -Wl,--no-whole-archive)
    target_link_options(${layer}_link_check PRIVATE -Wl,--no-undefined)
  endforeach()
endfunction()
