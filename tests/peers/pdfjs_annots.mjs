// SPDX-License-Identifier: AGPL-3.0-or-later
// Prints what pdf.js reads of one page's annotations (getAnnotations()) as
// JSON: an array with, for each annotation, its subtype, rectangle (PDF user
// space: left, bottom, right, top), contents, author (/T), name (/NM),
// dates, colour and, for a sticky note, its icon and pop-up.
//
//   node tests/peers/pdfjs_annots.mjs FILE PAGE   (PAGE from 1)
//
// Exit status 0 when read; 1 when pdf.js cannot open the file or has no such
// page; 2 for a wrong command line.
import { openWithPdfjs } from "./pdfjs_open.mjs";

const [file, pageArg] = process.argv.slice(2);
const pageNumber = Number.parseInt(pageArg, 10);
if (!file || !(pageNumber >= 1)) {
  process.stderr.write("usage: node pdfjs_annots.mjs FILE PAGE (PAGE from 1)\n");
  process.exit(2);
}
try {
  const document = await openWithPdfjs(file);
  const page = await document.getPage(pageNumber);
  const annotations = await page.getAnnotations();
  const out = annotations.map((a) => ({
    subtype: a.subtype,
    rect: a.rect,
    contents: a.contentsObj?.str ?? "",
    author: a.titleObj?.str ?? "",
    nm: a.annotationName ?? "",
    created: a.creationDate ?? null,
    modified: a.modificationDate ?? null,
    color: a.color ? Array.from(a.color) : null,
    opacity: a.opacity ?? null,
    hasAppearance: a.hasAppearance ?? false,
    icon: a.name ?? null,
    popupRef: a.popupRef ?? null,
    parentRect: a.parentRect ?? null,
    textContent: a.textContent ?? null,
  }));
  process.stdout.write(JSON.stringify(out, null, 1) + "\n");
  await document.destroy();
} catch (error) {
  process.stderr.write(`pdfjs_annots: ${error.message ?? error}\n`);
  process.exitCode = 1;
}
