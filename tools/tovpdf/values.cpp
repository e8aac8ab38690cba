// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tovpdf/exit_status.h"

namespace cli {

// Turns option text into checked numbers, points and colours, and ends the command with a message
// when the text does not fit. ReadNumber decides what counts as a number: ParseNumber gives it a
// whole value, Numbers gives it each token of a list. The point and colour parsers then check how
// many numbers came back. PlainNumber keeps at most ten significant digits in messages.
std::string PlainNumber(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

namespace {

std::string RangeText(const NumberRange& r) {
  return r.minIncluded ? "from " + PlainNumber(r.min) + " to " + PlainNumber(r.max)
                       : "more than " + PlainNumber(r.min) + " and at most " + PlainNumber(r.max);
}

// Reads the whole text as a number; false for anything else.
bool ReadNumber(const std::string& text, double* value) {
  // strtod would skip leading white space, so " 5" has to be refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  // strtod also takes "nan", "inf" and hexadecimal: a user means none of these.
  if (end == text.c_str() || *end != '\0') return false;
  // The e of "1e3" passes this filter. So does "1e999", which strtod turns into infinity, so
  // callers must test for finiteness themselves.
  for (char c : text)
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return false;
  return true;
}

}  // namespace

double ParseNumber(const std::string& text, const std::string& what, const NumberRange& range) {
  double value = 0;
  if (!ReadNumber(text, &value))
    UsageError(what + " takes a number " + RangeText(range) + ", not '" + text + "'");
  // With min 0 excluded, 0 fails and 0.5 passes. The finite test matters when max itself is
  // infinite.
  if (!(range.minIncluded ? value >= range.min : value > range.min) || value > range.max ||
      !std::isfinite(value))
    UsageError(what + " takes a number " + RangeText(range) + ", not " + text);
  return value;
}

int64_t ParseWholeNumber(const std::string& text, const std::string& what, const NumberRange& range) {
  const double value = ParseNumber(text, what, range);
  // "1e3" and "2.0" pass as 1000 and 2; "2.5" is refused.
  if (value != std::floor(value))
    UsageError(what + " takes a whole number " + RangeText(range) + ", not " + text);
  return static_cast<int64_t>(value);
}

std::string ValueOrFileContents(const std::string& value, const std::string& what) {
  // A lone "@" names no file and comes back unchanged.
  if (value.size() < 2 || value[0] != '@') return value;
  if (value == "@-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  const std::string path = value.substr(1);
  // Binary mode keeps the bytes as they are, without line end conversion.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path + " (given to " + what + " as " + value + ")");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::vector<double> Numbers(const std::string& text, const std::string& what) {
  std::vector<double> numbers;
  std::string token;
  auto flush = [&] {
    // Runs of separators, as in "1, 2", produce no empty numbers.
    if (token.empty()) return;
    double v = 0;
    if (!ReadNumber(token, &v))
      UsageError(what + " takes numbers, and '" + token + "' is not one");
    // Values stay double here but the point parsers narrow them to float, so 1e39 is refused now.
    if (!std::isfinite(static_cast<float>(v)))
      UsageError(what + ": " + token + " is outside what a 32-bit float holds (about -3.4e38 to 3.4e38)");
    numbers.push_back(v);
    token.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';' || c == '\t' || c == '\n' || c == '\r') {
      flush();
    } else {
      token.push_back(c);
    }
  }
  // The last number usually has no separator after it and is still waiting in token.
  flush();
  return numbers;
}

}  // namespace

std::vector<TovPoint> ParsePoints(const std::string& text, const std::string& what) {
  const std::vector<double> n = Numbers(text, what);
  // Empty text gives zero numbers, which passes and returns an empty list.
  if (n.size() % 2 != 0)
    UsageError(what + " takes points as x,y pairs, and " + std::to_string(n.size()) +
               " numbers make no whole number of pairs");
  std::vector<TovPoint> points;
  points.reserve(n.size() / 2);
  for (size_t i = 0; i + 1 < n.size(); i += 2)
    points.push_back(TovPoint{static_cast<float>(n[i]), static_cast<float>(n[i + 1])});
  return points;
}

TovPoint ParsePoint(const std::string& text, const std::string& what) {
  const std::vector<double> n = Numbers(text, what);
  if (n.size() != 2) UsageError(what + " takes one point x,y in points, not '" + text + "'");
  return TovPoint{static_cast<float>(n[0]), static_cast<float>(n[1])};
}

std::vector<int32_t> ParseColour(const std::string& text, const std::string& what,
                                 const std::vector<size_t>& counts) {
  std::vector<int32_t> out;
  for (double v : Numbers(text, what)) {
    if (v < 0 || v > 255 || v != std::floor(v))
      UsageError(what + " takes whole numbers from 0 to 255, not " + PlainNumber(v));
    out.push_back(static_cast<int32_t>(v));
  }
  // With counts 1, 3, 4, two components match nothing and reach the message below.
  for (size_t c : counts)
    if (out.size() == c) return out;
  std::string allowed;
  for (size_t c : counts) {
    // Counts 1, 3, 4 read "a grey, R,G,B or C,M,Y,K".
    if (!allowed.empty()) allowed += c == counts.back() ? " or " : ", ";
    allowed += c == 1 ? "a grey" : c == 3 ? "R,G,B" : "C,M,Y,K";
  }
  UsageError(what + " takes " + allowed + ", not '" + text + "'");
}

}  // namespace cli
