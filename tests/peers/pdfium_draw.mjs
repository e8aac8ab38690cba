// SPDX-License-Identifier: AGPL-3.0-or-later
// Draws one page of a PDF with PDFium (Chrome's PDF engine, built to
// WebAssembly), annotations included, as a PPM or PNG picture on white.
//
//   node tests/peers/pdfium_draw.mjs FILE PAGE DPI OUT.ppm|OUT.png   (PAGE from 1)
//
// Exit status 0 when drawn; 1 when PDFium cannot open the file or has no
// such page (its message on standard error); 2 for a wrong command line.
import { readFileSync } from "node:fs";
import { PDFiumLibrary } from "@hyzyla/pdfium";
import { drawingArguments, writeImage } from "./image_out.mjs";

const args = drawingArguments("pdfium_draw.mjs");
const library = await PDFiumLibrary.init();
try {
  const document = await library.loadDocument(readFileSync(args.file));
  if (args.page > document.getPageCount()) throw new Error(`no page ${args.page}`);
  const page = document.getPage(args.page - 1);
  // render: "bitmap" gives RGBA bytes; the page is filled white first.
  const drawn = await page.render({ scale: args.dpi / 72, render: "bitmap", renderFormFields: true });
  await writeImage(args.out, drawn.width, drawn.height, drawn.data);
  document.destroy();
} catch (error) {
  process.stderr.write(`pdfium_draw: ${error.message ?? error}\n`);
  process.exitCode = 1;
} finally {
  library.destroy();
}
