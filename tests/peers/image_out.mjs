// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes drawn pixels as a file: a binary PPM (P6, as pdftoppm and
// `mutool draw` write it) or, for a name ending in .png, a PNG.
import { writeFileSync } from "node:fs";

// rgba: width * height * 4 bytes, rows top to bottom, not premultiplied.
// Pixels are put on white (what a reader's page shows under them).
export async function writeImage(path, width, height, rgba) {
  if (path.toLowerCase().endsWith(".png")) {
    const { createCanvas } = await import("@napi-rs/canvas");
    const canvas = createCanvas(width, height);
    const context = canvas.getContext("2d");
    const image = context.createImageData(width, height);
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    writeFileSync(path, canvas.toBuffer("image/png"));
    return;
  }
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, "ascii");
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, o = 0; i < width * height * 4; i += 4, o += 3) {
    const a = rgba[i + 3];
    for (let k = 0; k < 3; ++k) rgb[o + k] = Math.round((rgba[i + k] * a + 255 * (255 - a)) / 255);
  }
  writeFileSync(path, Buffer.concat([header, rgb]));
}

// The command line of the drawing scripts: FILE PAGE DPI OUT, the page
// counted from 1. Exits with status 2 and a usage line when it is wrong.
export function drawingArguments(script) {
  const [file, page, dpi, out] = process.argv.slice(2);
  const pageNumber = Number.parseInt(page, 10);
  const resolution = Number.parseFloat(dpi);
  if (!file || !out || !(pageNumber >= 1) || !(resolution > 0)) {
    process.stderr.write(`usage: node ${script} FILE PAGE DPI OUT.ppm|OUT.png (PAGE from 1)\n`);
    process.exit(2);
  }
  return { file, page: pageNumber, dpi: resolution, out };
}
