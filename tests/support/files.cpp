// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tovtest {

namespace fs = std::filesystem;

// create_directory returns false when the name is already taken, so another random number is
// tried. Success means that this object made the folder, which is why the destructor may delete
// everything in it. After 100 failed attempts it throws, and the destructor then does not run.
TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("tovpdf-test-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// The error_code form reports a failed removal without throwing, which a destructor must not do.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

// Replaces any earlier contents, so a test can reuse one path in a loop. Binary mode keeps the
// bytes unchanged.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An empty file gives an empty string; a file that cannot be opened throws.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A small decoder for test strings, separate from the platform converters. The input must be
// well-formed UTF-8, because nothing is replaced by U+FFFD. For E2 82 AC the lead byte gives 2,
// then 82, then 20AC.
std::basic_string<tovchar_t> U16(const std::string& utf8) {
  std::basic_string<tovchar_t> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
    else { cp = c & 0x07; len = 4; }
    // The index check keeps a sequence cut off at the end from reading past the string.
    for (int k = 1; k < len && i + static_cast<size_t>(k) < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(len);
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: 1F600 less 10000 is F600, whose upper bits 3D give D83D and
      // lower ten bits 200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<tovchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<tovchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<tovchar_t>(cp));
    }
  }
  return out;
}

std::string U8(const tovchar_t* s) {
  std::string out;
  if (s == nullptr) return out;
  for (size_t i = 0; s[i] != 0; ++i) {
    char32_t cp = static_cast<char16_t>(s[i]);
    // Reading s[i + 1] stays inside the string, since s[i] is not the terminator. A full pair is
    // joined into one code point, and the extra step skips its second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(s[i + 1]) - 0xDC00);
      ++i;
    }
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else { out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
  }
  return out;
}

}  // namespace tovtest
