#include "tovpdf/annot_edit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tovpdf/png_output.h"

namespace cli {

void AddEditOptions(CLI::App* cmd, EditOptions* o) {
  cmd->add_option("FILE", o->file, "PDF file")->required()->check(CLI::ExistingFile);
  cmd->add_option("--page", o->page, "0-based page index (default 0)");
  cmd->add_flag("--save", o->save, "append the change to FILE as an incremental update");
  cmd->add_option("--out", o->copy,
                  "copy FILE byte for byte to this path first and append the change to the copy");
  cmd->add_option("-o,--png", o->png, "write a PNG of the page after the change");
  cmd->add_option("--zoom", o->zoom, "pixels per point of the PNG (default 1)")
      ->check(CLI::PositiveNumber);
}

EditSession::EditSession(const EditOptions& o) : o_(o) {
  if (!o.copy.empty()) {
    std::error_code error;
    std::filesystem::copy_file(o.file, o.copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) Fail("cannot copy " + o.file + " to " + o.copy + ": " + error.message());
  }
  doc_ = OpenOrExit(o.file);
  page_ = LoadPageOrExit(doc_.get(), o.page);
}

void EditSession::Finish() {
  if (!o_.copy.empty()) {
    const std::u16string path = ToU16(o_.copy);
    if (doc_->Save(reinterpret_cast<const tovchar_t*>(path.c_str())) != 1)
      Fail("cannot save the change to " + o_.copy);
    std::printf("saved to %s\n", o_.copy.c_str());
  } else if (o_.save) {
    if (doc_->Save(nullptr) != 1) Fail("cannot save the change to " + o_.file);
    std::printf("saved to %s\n", o_.file.c_str());
  } else {
    std::printf("not saved (use --save or --out COPY)\n");
  }
  if (!o_.png.empty()) {
    const PngSize size = WritePagePng(page_.get(), o_.zoom, false, o_.png);
    std::printf("%s: page %d, %d x %d pixels\n", o_.png.c_str(), o_.page, size.width, size.height);
  }
}

namespace {

std::vector<float> Numbers(const std::string& text, const char* what) {
  std::vector<float> numbers;
  std::string token;
  auto flush = [&] {
    if (token.empty()) return;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
      Fail(std::string("not a number in ") + what + ": \"" + token + "\"");
    numbers.push_back(v);
    token.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';' || c == '\t' || c == '\n') {
      flush();
    } else {
      token.push_back(c);
    }
  }
  flush();
  return numbers;
}

}  // namespace

std::vector<TovPoint> ParsePoints(const std::string& text, const char* what) {
  const std::vector<float> n = Numbers(text, what);
  if (n.size() % 2 != 0) Fail(std::string(what) + " needs pairs x,y");
  std::vector<TovPoint> points;
  for (size_t i = 0; i + 1 < n.size(); i += 2) points.push_back(TovPoint{n[i], n[i + 1]});
  return points;
}

TovPoint ParsePoint(const std::string& text, const char* what) {
  const std::vector<TovPoint> p = ParsePoints(text, what);
  if (p.size() != 1) Fail(std::string(what) + " needs one point x,y");
  return p[0];
}

std::vector<int32_t> ParseColour(const std::string& text) {
  std::vector<int32_t> out;
  for (float v : Numbers(text, "--color")) {
    if (v < 0 || v > 255 || v != std::floor(v)) Fail("--color takes whole numbers from 0 to 255");
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

std::string KindName(int32_t type) {
  switch (type & 0xFF) {
    case TOV_ANNOT_INK:
      return "ink";
    case TOV_ANNOT_UNDERLINE:
      return "underline";
    case TOV_ANNOT_STRIKEOUT:
      return "strikeout";
    case TOV_ANNOT_HIGHLIGHT:
      return "highlight";
    default:
      return "unknown";
  }
}

std::string HexId(uint64_t id) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(id));
  return buf;
}

std::vector<uint32_t> RecordOf(ITovAnnot* annot) {
  const int32_t size = annot->Serialize(nullptr, 0);
  if (size <= 0) return {};
  std::vector<uint32_t> record(static_cast<size_t>(size) / 4);
  if (annot->Serialize(record.data(), static_cast<uint32_t>(size)) != size) return {};
  return record;
}

std::string RecordHex(const std::vector<uint32_t>& record) {
  std::string out;
  char buf[12];
  for (size_t i = 0; i < record.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%08x", i == 0 ? "" : " ", record[i]);
    out += buf;
  }
  return out;
}

}  // namespace cli
