// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/json_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tovpdf/output_file.h"

namespace cli {

Json JsonDocument() {
  Json out;
  out["version"] = kJsonVersion;
  return out;
}

std::string FloatText(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
  if (value == 0) return "0";  // also -0
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

Json JsonNumber(float value) {
  if (!std::isfinite(value)) return nullptr;
  if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0f)
    return static_cast<int64_t>(value);
  // The shortest text that reads back as the float, read as the double
  // that JSON writes back as that same text.
  return std::strtod(FloatText(value).c_str(), nullptr);
}

Json JsonRect(float left, float top, float right, float bottom) {
  return Json::array({JsonNumber(left), JsonNumber(top), JsonNumber(right), JsonNumber(bottom)});
}

void PrintJson(const Json& document) {
  const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), MessageStream());
}

}  // namespace cli
