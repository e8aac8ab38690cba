// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/image_page_content.h"

#include <cstdio>
#include <cstring>

namespace tov::create {

namespace {

// The numbers are formatted apart (see FormatNumber), so the text's "%f"
// appears here as "%s".
constexpr char kDrawImageFormat[] = "%% Draw an image.\nq\n%s 0 0 %s 0 0 cm\n/%s Do\nQ\n";
constexpr char kDrawMirroredImageFormat[] = "%% Draw an image.\nq\n-%s 0 0 %s %s 0 cm\n/%s Do\nQ\n";
constexpr char kNameDelimiters[] = "()<>[]{}/%";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsRegularNameByte(unsigned char c) {
  if (c < 0x21 || c > 0x7E || c == '#') return false;
  return std::strchr(kNameDelimiters, c) == nullptr;
}

// v as "%f" writes it ("640.000000"), but with a "." whatever the process's
// locale: a host that sets LC_NUMERIC to a language with a decimal comma must
// not get "640,000000" in a content stream. Pixel sizes are whole numbers,
// written digit for digit; any other value falls back to "%f".
void FormatNumber(char (&out)[64], float v) noexcept {
  const double d = static_cast<double>(v);
  if (d > -1e15 && d < 1e15 && d == static_cast<double>(static_cast<long long>(d)))
    std::snprintf(out, sizeof out, "%lld.000000", static_cast<long long>(d));
  else
    std::snprintf(out, sizeof out, "%f", d);
}

}  // namespace

std::string PdfNameToken(const std::string& name) {
  std::string token;
  token.reserve(name.size());
  for (const char byte : name) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (IsRegularNameByte(c)) {
      token += byte;
    } else {
      token += '#';
      token += kHexDigits[c >> 4];
      token += kHexDigits[c & 0x0F];
    }
  }
  return token;
}

int FormatDrawImageText(char* dst, std::size_t size, float w, float h, const char* token,
                        bool mirrored) noexcept {
  char width[64];
  char height[64];
  FormatNumber(width, w);
  FormatNumber(height, h);
  const char* name = token != nullptr ? token : "";
  if (mirrored) return std::snprintf(dst, size, kDrawMirroredImageFormat, width, height, width, name);
  return std::snprintf(dst, size, kDrawImageFormat, width, height, name);
}

}  // namespace tov::create
