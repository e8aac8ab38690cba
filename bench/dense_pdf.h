// SPDX-License-Identifier: AGPL-3.0-or-later
// A denser document for the render benchmark, written by code: pages of two
// columns of small text in three fonts, a vector figure (stroked curves,
// half-transparent fills, a dashed grid, a shading) and a picture.
#ifndef TOVPDF_BENCH_DENSE_PDF_H
#define TOVPDF_BENCH_DENSE_PDF_H

#include <string>

namespace tovbench {

std::string MakeDensePdf(int pages);

}  // namespace tovbench

#endif
