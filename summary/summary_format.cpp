// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/summary_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "summary/chapter_rule.h"

namespace tov::summary {

namespace {

using Json = nlohmann::ordered_json;
using tov::platform::Utf16String;

// A float as the shortest decimal that reads back as that float; whole
// values as integers; not finite: null.
Json Number(float value) {
  if (!std::isfinite(value)) return nullptr;
  // The bound is 2^53: below it the cast fits int64_t and 12.0f prints as 12, not 12.0.
  if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0f) return static_cast<int64_t>(value);
  char buffer[64];
  // The digits are chosen for the float and then parsed as a double, so 0.1f prints as 0.1;
  // widening it directly would print 0.10000000149011612. One byte is held back for the terminator
  // that strtod needs.
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *r.ptr = 0;
  return std::strtod(buffer, nullptr);
}

// The array runs left, top, right, bottom, while StextRect is initialised as left, right, top,
// bottom, so the fields are taken by name.
Json Rect(const StextRect& r) { return Json::array({Number(r.left), Number(r.top), Number(r.right), Number(r.bottom)}); }

Json TextOrNull(const Utf16String& s) { return s.empty() ? Json(nullptr) : Json(tov::platform::Utf16ToUtf8(s)); }

// A string of 16 padded digits, since many JSON readers hold numbers as doubles and would lose
// bits of a 64-bit id. 255 gives 00000000000000ff.
std::string HexId(uint64_t id) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(id));
  return buf;
}

std::vector<std::string> PathTitles(const SummaryData& data, int32_t chapter) {
  std::vector<std::string> titles;
  // ReadSummary fills outline and titles in step, so an index into one serves the other.
  for (int32_t at : ChapterPath(data.outline, chapter)) titles.push_back(tov::platform::Utf16ToUtf8(data.titles[static_cast<size_t>(at)]));
  return titles;
}

// Markdown's inline specials escaped, line breaks as spaces.
std::string Inline(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\r') {
      out += ' ';
      continue;
    }
    // The specials are all ASCII, so going byte by byte never splits a UTF-8 character: a*b
    // becomes a\*b.
    if (std::string_view("\\`*_[]<>|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A text's lines, each after prefix, every special escaped.
std::string Block(const std::string& s, const std::string& prefix) {
  std::string out;
  size_t start = 0;
  for (;;) {
    // Text with n line feeds gives n + 1 lines, so an empty text still yields one bare prefix;
    // callers test for empty first.
    const size_t at = s.find('\n', start);
    std::string line = s.substr(start, at == std::string::npos ? std::string::npos : at - start);
    // Without this, Inline would turn the CR of a CR LF pair into a trailing space.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += prefix + Inline(line) + "\n";
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

std::string IsoTime(int64_t seconds) {
  // Days to the civil date (proleptic Gregorian), as in the C++20 calendar.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day -1 and rest
  // 86399, which is 1969-12-31T23:59:59Z.
  if (rest < 0) rest += 86400, --days;
  // Counts days from 0000-03-01 instead. With years starting in March the leap day comes last, and
  // month lengths follow one formula.
  days += 719468;
  // An era is 400 years, or 146097 days; the adjustment makes the division round down for negative
  // days.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, hence the 1. For day 0 of 1970:
  // era 4, yoe 369, doy 306, mp 10, so day 1, month 1, year 369 + 1600 + 1 = 1970.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return buf;
}

std::string HexColour(const float* colour, int32_t count) {
  float rgb[3];
  // Clamps to 0..1 and takes NaN and infinities as 0, so each channel below fits two hex digits.
  auto unit = [](float v) { return std::isfinite(v) ? std::fmin(1.0f, std::fmax(0.0f, v)) : 0.0f; };
  if (count == 1) {
    rgb[0] = rgb[1] = rgb[2] = unit(colour[0]);
  } else if (count == 3) {
    for (int k = 0; k < 3; ++k) rgb[k] = unit(colour[k]);
  } else if (count == 4) {
    // Cyan 1 with black 0.5 gives 0, 0.5, 0.5, which is #008080.
    for (int k = 0; k < 3; ++k) rgb[k] = (1 - unit(colour[k])) * (1 - unit(colour[3]));
  } else {
    // Any other count has no colour; SummaryJson then writes null and SummaryMarkdown leaves the
    // colour out.
    return "";
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(rgb[0] * 255)),
                static_cast<int>(std::lround(rgb[1] * 255)), static_cast<int>(std::lround(rgb[2] * 255)));
  return buf;
}

std::string SummaryJson(const SummaryData& data, const std::string& cropFolder) {
  // The ordered JSON type keeps insertion order, so the order of the assignments below is the
  // order of the keys in the output.
  Json out;
  out["version"] = 1;
  out["pages"] = data.pageCount;
  out["cropFolder"] = cropFolder.empty() ? Json(nullptr) : Json(cropFolder);
  Json unreadable = Json::array();
  // Page indices are 0-based in the data and 1-based in both outputs.
  for (int32_t p : data.unreadablePages) unreadable.push_back(p + 1);
  out["unreadablePages"] = unreadable;
  Json notes = Json::array();
  for (const SummaryEntry& e : data.notes) {
    const TovSummaryNote& n = e.note;
    Json j;
    j["page"] = n.pageIndex + 1;
    j["label"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_PAGE_LABEL]);
    // Null means no chapter, which keeps it apart from a chapter whose title is empty.
    j["chapter"] = n.chapter >= 0 ? Json(tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_CHAPTER])) : Json(nullptr);
    j["chapterPath"] = PathTitles(data, n.chapter);
    j["kind"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_SUBTYPE]);
    j["rect"] = Rect(n.rect);
    Json colour = Json::array();
    for (int32_t k = 0; k < n.colourCount && k < 4; ++k) colour.push_back(Number(n.colour[k]));
    j["color"] = colour;
    const std::string hex = HexColour(n.colour, n.colourCount);
    j["colorHex"] = hex.empty() ? Json(nullptr) : Json(hex);
    const bool mark = n.kind == TOV_NOTE_HIGHLIGHT || n.kind == TOV_NOTE_UNDERLINE || n.kind == TOV_NOTE_SQUIGGLY ||
                      n.kind == TOV_NOTE_STRIKE_OUT;
    // A text mark with nothing found under it gives an empty string; null is for kinds that mark
    // no text.
    j["text"] = mark ? Json(tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_MARKED_TEXT])) : Json(nullptr);
    j["contents"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_CONTENTS]);
    j["author"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_AUTHOR]);
    j["created"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_CREATED]);
    // Zero stands for no date, here and for modified, so the first second of 1970 cannot be
    // expressed.
    j["createdUtc"] = n.created != 0 ? Json(IsoTime(n.created)) : Json(nullptr);
    j["modified"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_MODIFIED]);
    j["modifiedUtc"] = n.modified != 0 ? Json(IsoTime(n.modified)) : Json(nullptr);
    j["name"] = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_NAME]);
    j["id"] = n.coreId != 0 ? Json(HexId(n.coreId)) : Json(nullptr);
    j["crop"] = TextOrNull(e.texts[TOV_SUMMARY_FIELD_CROP]);
    notes.push_back(std::move(j));
  }
  out["notes"] = std::move(notes);
  // With the replace handler, invalid UTF-8 comes out as U+FFFD, where the default handler would
  // throw.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string SummaryMarkdown(const SummaryData& data, const std::string& cropFolder) {
  std::string out = "# Notes\n\n";
  char line[160];
  std::snprintf(line, sizeof line, "%zu note%s in %d page%s.\n", data.notes.size(), data.notes.size() == 1 ? "" : "s",
                data.pageCount, data.pageCount == 1 ? "" : "s");
  out += line;
  bool first = true;
  int32_t section = -2;
  for (const SummaryEntry& e : data.notes) {
    const TovSummaryNote& n = e.note;
    // A heading is written when the chapter differs from the previous note's, so notes must arrive
    // grouped by chapter to avoid repeated headings.
    if (first || n.chapter != section) {
      section = n.chapter;
      std::string title;
      // The separator is added unescaped, while a > inside a title is escaped by Inline, so the
      // two stay distinct.
      for (const std::string& t : PathTitles(data, n.chapter)) title += (title.empty() ? "" : " > ") + Inline(t);
      out += "\n## " + (n.chapter >= 0 ? title : std::string("Notes outside any chapter")) + "\n\n";
    }
    first = false;
    const std::string label = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_PAGE_LABEL]);
    const std::string number = std::to_string(n.pageIndex + 1);
    out += "- **" + Inline(tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_SUBTYPE])) + "**, page " + number;
    // The label appears only when it adds something: the fifth page labelled 5 prints "page 5",
    // labelled iv it prints "page 5 (iv)".
    if (!label.empty() && label != number) out += " (" + Inline(label) + ")";
    const std::string author = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_AUTHOR]);
    if (!author.empty()) out += ", " + Inline(author);
    // The last change takes precedence; the creation time is used only when there is none.
    const int64_t when = n.modified != 0 ? n.modified : n.created;
    if (when != 0) out += ", " + IsoTime(when);
    const std::string hex = HexColour(n.colour, n.colourCount);
    if (!hex.empty()) out += ", colour " + hex;
    out += "\n";
    const std::string marked = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_MARKED_TEXT]);
    // The two-space indent keeps the quote inside the note's list item, and the blank line sets it
    // off from the line above.
    if (!marked.empty()) out += "\n" + Block(marked, "  > ");
    const std::string contents = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_CONTENTS]);
    if (!contents.empty()) out += "\n" + Block(contents, "  ");
    if (n.kind == TOV_NOTE_INK) {
      // For ink, the reader has replaced the rectangle with the box of the strokes, when there are
      // any, widened by half the border width.
      std::snprintf(line, sizeof line, "\n  Ink within [%g, %g, %g, %g]\n", n.rect.left, n.rect.top, n.rect.right,
                    n.rect.bottom);
      out += line;
      const std::string crop = tov::platform::Utf16ToUtf8(e.texts[TOV_SUMMARY_FIELD_CROP]);
      // The angle brackets let the link target contain spaces.
      if (!crop.empty()) out += "\n  ![ink on page " + number + "](<" + cropFolder + "/" + crop + ">)\n";
    }
    out += "\n";
  }
  return out;
}

}  // namespace tov::summary
