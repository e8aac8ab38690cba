# SPDX-License-Identifier: AGPL-3.0-or-later
# TOVPDF_SANITIZE="address,undefined" or "thread" instruments every target.
if(TOVPDF_SANITIZE)
  set(_san_flags -fsanitize=${TOVPDF_SANITIZE} -fno-omit-frame-pointer -g)
  if(TOVPDF_SANITIZE MATCHES "undefined")
    list(APPEND _san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_san_flags})
  add_link_options(-fsanitize=${TOVPDF_SANITIZE})
  message(STATUS "tovpdf: sanitizers ${TOVPDF_SANITIZE}")
endif()
