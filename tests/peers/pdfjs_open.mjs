// SPDX-License-Identifier: AGPL-3.0-or-later
// Opens a PDF with pdf.js (the legacy build, which runs under Node.js) with
// its standard fonts and character maps from the installed package.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";

const packageDir = dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json"));

export { pdfjs };

// The document of path, opened; throws pdf.js's error.
export async function openWithPdfjs(path) {
  const task = pdfjs.getDocument({
    data: new Uint8Array(readFileSync(path)),
    standardFontDataUrl: join(packageDir, "standard_fonts") + "/",
    cMapUrl: join(packageDir, "cmaps") + "/",
    cMapPacked: true,
    isEvalSupported: false,
    verbosity: 0,
  });
  return task.promise;
}
