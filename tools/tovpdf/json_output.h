// SPDX-License-Identifier: AGPL-3.0-or-later
// The JSON documents of the command-line host: each starts with a "version"
// key (the layout's version, raised when a key changes meaning or goes), and
// numbers that come from the module's 32-bit floats are written as the
// shortest decimal that reads back as the same float (398.2034, not
// 398.2033996582031).
#ifndef TOVPDF_TOOLS_JSON_OUTPUT_H
#define TOVPDF_TOOLS_JSON_OUTPUT_H

#include <nlohmann/json.hpp>

namespace cli {

using Json = nlohmann::ordered_json;

// The version of every JSON layout the host prints.
constexpr int kJsonVersion = 1;

// {"version": kJsonVersion}, to which a command adds its keys.
Json JsonDocument();

// A float as the shortest decimal that reads back as that float; whole
// values as integers. Not finite: null.
Json JsonNumber(float value);

// A rectangle as everywhere in the host's output: [left, top, right,
// bottom] in page space (points, y down), the order of the engine's and of
// pdf.js's rectangles.
Json JsonRect(float left, float top, float right, float bottom);

// Writes the document to the message stream (standard output), indented.
void PrintJson(const Json& document);

// The same shortest decimal as text ("398.2034", "300"), for plain output.
std::string FloatText(float value);

}  // namespace cli

#endif
