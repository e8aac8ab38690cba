# SPDX-License-Identifier: AGPL-3.0-or-later
# TOVPDF_SANITIZE="address,undefined" or "thread" instruments every target.
# The sanitizers' reports need line tables only (-g1: file and line of every
# frame), which take less compile time than full debug information;
# TOVPDF_FULL_DEBUG_INFO gives the full one for a debugger.
if(TOVPDF_SANITIZE)
  if(TOVPDF_FULL_DEBUG_INFO)
    set(_san_debug -g)
  else()
    set(_san_debug -g1)
  endif()
  set(_san_flags -fsanitize=${TOVPDF_SANITIZE} -fno-omit-frame-pointer ${_san_debug})
  if(TOVPDF_SANITIZE MATCHES "undefined")
    list(APPEND _san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_san_flags})
  add_link_options(-fsanitize=${TOVPDF_SANITIZE})
  message(STATUS "tovpdf: sanitizers ${TOVPDF_SANITIZE}")
endif()
