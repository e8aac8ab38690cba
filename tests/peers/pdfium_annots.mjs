// SPDX-License-Identifier: AGPL-3.0-or-later
// Prints what PDFium reads of one page's annotations as JSON, through its
// annotation calls (FPDFPage_GetAnnot, FPDFAnnot_GetSubtype, _GetRect,
// _GetStringValue): an array with, for each annotation, its subtype (the
// PDF name of PDFium's FPDF_ANNOT_* number: "Text", "FreeText", ...; a
// number PDFium does not name as "?N"), rectangle (PDF
// user space: left, bottom, right, top) and its /NM, /T, /Contents, /M and
// /CreationDate.
//
//   node tests/peers/pdfium_annots.mjs FILE PAGE   (PAGE from 1)
//
// Exit status 0 when read; 1 when PDFium cannot open the file or has no such
// page; 2 for a wrong command line.
import { readFileSync } from "node:fs";
import { PDFiumLibrary } from "@hyzyla/pdfium";

const [file, pageArg] = process.argv.slice(2);
const pageNumber = Number.parseInt(pageArg, 10);
if (!file || !(pageNumber >= 1)) {
  process.stderr.write("usage: node pdfium_annots.mjs FILE PAGE (PAGE from 1)\n");
  process.exit(2);
}

const library = await PDFiumLibrary.init();
// The engine's own calls (the wrapper draws pages, it does not list annotations).
const pdfium = library.module;

// An annotation's string value of key, decoded from PDFium's UTF-16LE.
function stringValue(annot, key) {
  const keyBytes = Buffer.from(key + "\0", "latin1");
  const keyPtr = pdfium.wasmExports.malloc(keyBytes.length);
  pdfium.HEAPU8.set(keyBytes, keyPtr);
  try {
    const size = pdfium._FPDFAnnot_GetStringValue(annot, keyPtr, 0, 0);
    if (size <= 2) return "";
    const buffer = pdfium.wasmExports.malloc(size);
    try {
      pdfium._FPDFAnnot_GetStringValue(annot, keyPtr, buffer, size);
      return Buffer.from(pdfium.HEAPU8.slice(buffer, buffer + size - 2)).toString("utf16le");
    } finally {
      pdfium.wasmExports.free(buffer);
    }
  } finally {
    pdfium.wasmExports.free(keyPtr);
  }
}

// FPDF_ANNOT_* in PDFium's order.
const SUBTYPES = ["Unknown", "Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine",
  "Highlight", "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "Popup", "FileAttachment",
  "Sound", "RichMedia", "Widget", "XFAWidget", "Redact"];

function rectOf(annot) {
  const ptr = pdfium.wasmExports.malloc(16);
  try {
    if (!pdfium._FPDFAnnot_GetRect(annot, ptr)) return null;
    const f = new Float32Array(pdfium.HEAPU8.slice(ptr, ptr + 16).buffer);
    return [f[0], f[3], f[2], f[1]];  // FS_RECTF: left, top, right, bottom
  } finally {
    pdfium.wasmExports.free(ptr);
  }
}

try {
  const document = await library.loadDocument(readFileSync(file));
  if (pageNumber > document.getPageCount()) throw new Error(`no page ${pageNumber}`);
  const page = document.getPage(pageNumber - 1);
  const pagePtr = page.pageIdx;
  const out = [];
  const count = pdfium._FPDFPage_GetAnnotCount(pagePtr);
  for (let i = 0; i < count; ++i) {
    const annot = pdfium._FPDFPage_GetAnnot(pagePtr, i);
    if (!annot) continue;
    out.push({
      subtype: SUBTYPES[pdfium._FPDFAnnot_GetSubtype(annot)] ?? `?${pdfium._FPDFAnnot_GetSubtype(annot)}`,
      rect: rectOf(annot),
      nm: stringValue(annot, "NM"),
      author: stringValue(annot, "T"),
      contents: stringValue(annot, "Contents"),
      modified: stringValue(annot, "M"),
      created: stringValue(annot, "CreationDate"),
    });
    pdfium._FPDFPage_CloseAnnot(annot);
  }
  process.stdout.write(JSON.stringify(out, null, 1) + "\n");
  document.destroy();
} catch (error) {
  process.stderr.write(`pdfium_annots: ${error.message ?? error}\n`);
  process.exitCode = 1;
} finally {
  library.destroy();
}
