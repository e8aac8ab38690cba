# SPDX-License-Identifier: AGPL-3.0-or-later
# Fails unless the library's dynamic symbol table defines exactly
# the exports of the public header (and no engine symbol at all).
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  # The version node that the linker script defines is not a symbol of ours.
  if(NOT name MATCHES "^(_init|_fini|__bss_start|_edata|_end)$")
    list(APPEND names ${name})
  endif()
endforeach()
list(SORT names)
if(NOT names STREQUAL "TovCreatePdf;TovCreatePdfFromFiles;TovGetDocumentPermissions;TovGetEpaper;TovGetModule;TovGetNotebook;TovGetPageBoxes;TovGetPageEditor;TovGetPagePreparer;TovGetReader;TovGetTypedNotes;TovLoadNoteSummary;TovOpenDocumentWithReason;TovSelectNotes;TovSetMessageCallback;TovWriteFlattenedCopy")
  message(FATAL_ERROR "unexpected exports: ${names}")
endif()
message(STATUS "exports: ${names}")
