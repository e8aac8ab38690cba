// SPDX-License-Identifier: AGPL-3.0-or-later
// Draws one page of a PDF with pdf.js onto a canvas (@napi-rs/canvas, the
// one pdf.js brings), annotations drawn from their appearances as a
// browser's viewer draws them, as a PPM or PNG picture on white.
//
//   node tests/peers/pdfjs_draw.mjs FILE PAGE DPI OUT.ppm|OUT.png   (PAGE from 1)
//
// Exit status 0 when drawn; 1 when pdf.js cannot open the file or has no
// such page; 2 for a wrong command line.
import { drawingArguments, writeImage } from "./image_out.mjs";
import { openWithPdfjs, pdfjs } from "./pdfjs_open.mjs";

const args = drawingArguments("pdfjs_draw.mjs");
try {
  const document = await openWithPdfjs(args.file);
  const page = await document.getPage(args.page);
  const viewport = page.getViewport({ scale: args.dpi / 72 });
  const width = Math.ceil(viewport.width);
  const height = Math.ceil(viewport.height);
  const canvasAndContext = document.canvasFactory.create(width, height);
  const context = canvasAndContext.context;
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  await page.render({
    canvasContext: context,
    viewport,
    annotationMode: pdfjs.AnnotationMode.ENABLE_FORMS,
  }).promise;
  const pixels = context.getImageData(0, 0, width, height).data;
  await writeImage(args.out, width, height, pixels);
  await document.destroy();
} catch (error) {
  process.stderr.write(`pdfjs_draw: ${error.message ?? error}\n`);
  process.exitCode = 1;
}
