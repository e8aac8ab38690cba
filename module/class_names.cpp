/*
 * Defines the UTF-16 class name strings of the module's core objects as constant pointers that
 * stay valid for the whole process.
 */
#include "module/class_names.h"

// Adjacent literals join and take the u prefix, so a plain "CpdfPage" becomes UTF-16.
#define TOV_WIDE(text) u"" text

const tovchar_t* const glszBNCTovpdfModule = TOV_WIDE("CTovpdfModule");
const tovchar_t* const glszBNCpdfDocument = TOV_WIDE("CpdfDocument");
const tovchar_t* const glszBNCpdfPage = TOV_WIDE("CpdfPage");
const tovchar_t* const glszBNCpdfBitmap = TOV_WIDE("CpdfBitmap");
const tovchar_t* const glszBNCpdfInkAnnot = TOV_WIDE("CpdfInkAnnot");
const tovchar_t* const glszBNCpdfdAnnotList = TOV_WIDE("CpdfdAnnotList");
const tovchar_t* const glszBNCpdfStextAnnot = TOV_WIDE("CpdfStextAnnot");
const tovchar_t* const glszBNCpdfStextPage = TOV_WIDE("CpdfStextPage");
const tovchar_t* const glszBNCpdfStextQuadsList = TOV_WIDE("CpdfStextQuadsList");
