// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/pdf_date.h"

#include <cctype>
#include <cstdio>

namespace cli {

namespace {

// Reads n digits at text[*at]; false (and *at unchanged) when they are not there.
bool Digits(const std::string& text, size_t* at, size_t n, int* value) {
  // The length is checked first, so the loop cannot run past the end of the text.
  if (*at + n > text.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[*at + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  *at += n;
  *value = v;
  return true;
}

}  // namespace

// Walks the text with one position, at. "D:20231201103000+01'00'" gives the year at 2 and the zone
// sign at 16, and becomes "2023-12-01T10:30:00+01:00".
std::string PdfDateToIso(const std::string& date) {
  size_t at = date.compare(0, 2, "D:") == 0 ? 2 : 0;
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  // Also the way out for an empty string, which has no four digits.
  if (!Digits(date, &at, 4, &year)) return date;
  // Each later part is optional, but only in order.
  if (Digits(date, &at, 2, &month) && Digits(date, &at, 2, &day) && Digits(date, &at, 2, &hour) &&
      Digits(date, &at, 2, &minute))
    Digits(date, &at, 2, &second);
  // Second 60 allows for a leap second. The day is held to 31 whatever the month.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return date;
  char out[48];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  std::string iso = out;
  // Parts not given keep their defaults: "D:2023" becomes "2023-01-01T00:00:00".
  if (at >= date.size()) return iso;
  const char zone = date[at++];
  // Anything after the Z is dropped.
  if (zone == 'Z') return iso + "Z";
  if (zone != '+' && zone != '-') return date;
  int zh = 0, zm = 0;
  if (!Digits(date, &at, 2, &zh)) return date;
  if (at < date.size() && date[at] == '\'') ++at;
  // The result is ignored because the minutes are optional: "+01" gives "+01:00".
  Digits(date, &at, 2, &zm);
  if (zh > 23 || zm > 59) return date;
  std::snprintf(out, sizeof out, "%c%02d:%02d", zone, zh, zm);
  return iso + out;
}

}  // namespace cli
