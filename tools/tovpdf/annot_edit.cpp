// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/annot_edit.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "tovpdf/options.h"
#include "tovpdf/png_output.h"
#include "tovpdf/values.h"

namespace cli {

// Carries an annotation edit from command-line options to files on disk. The EditSession
// constructor refuses contradictory options before it creates any output, then opens the document
// and the page. A command changes the page between construction and Finish, which draws the
// picture, saves, and commits the outputs last. The session keeps a reference to the caller's
// EditOptions, so that object must outlive it. The free functions at the end turn annotation
// types, ids and records into text for the commands that report them.
void AddEditOptions(CLI::App* cmd, EditOptions* o) {
  AddPdfArgument(cmd, &o->file);
  AddPageOption(cmd, &o->page, "the page, from 1 (N: the last page); default 1");
  cmd->add_flag("--save", o->save, "append the change to FILE itself, as an incremental update");
  AddOutputOption(cmd, &o->output,
                  "write the changed PDF here (FILE's bytes with the change appended), leaving FILE "
                  "alone; the name ends in .pdf");
  cmd->add_option("--png", o->png, "also write a PNG picture of the page after the change")
      ->type_name("PICTURE.png");
  cmd->add_option("--zoom", o->zoom, "pixels per point of the picture, more than 0 and at most 64 (default 1)")
      ->type_name("ZOOM");
}

namespace {

// Gives -1 when the file cannot be examined. Finish compares two of these sizes to learn whether
// Save appended anything.
int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Copies from's bytes into to (which exists, empty).
void CopyBytes(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) Fail("cannot copy " + from + " for the changed PDF");
  // Inserting an empty buffer sets failbit, so a source of zero bytes also ends in the failure
  // below.
  out << in.rdbuf();
  // Closing flushes the buffered bytes, so a late write error shows in the stream state tested
  // next.
  out.close();
  if (!out || in.bad()) Fail("cannot copy " + from + " for the changed PDF");
}

}  // namespace

EditSession::EditSession(const EditOptions& o) : o_(o) {
  if (o.save && !o.output.empty())
    UsageError("give --save (change FILE) or -o (write a changed copy), not both");
  if (!o.output.empty()) RequireExtension(o.output, "-o", ".pdf");
  if (!o.png.empty()) RequireExtension(o.png, "--png", ".png");
  if (!o.zoom.empty()) {
    if (o.png.empty()) UsageError("--zoom is the zoom of the --png picture: give --png too");
    zoom_ = static_cast<float>(ParseNumber(o.zoom, "--zoom", {0, 64, false}));
  }
  // "-" names standard output, where the bytes of a PDF and a PNG would run together.
  if (o.output == "-" && o.png == "-") UsageError("only one output can go to standard output");
  if (!o.output.empty()) copy_ = std::make_unique<OutputFile>(o.output, ".pdf", true);
  if (!o.png.empty()) png_ = std::make_unique<OutputFile>(o.png, ".png", false);
  // The page is loaded from doc_ and declared after it, so it is released first when the session
  // ends.
  doc_ = OpenOrExit(o.file);
  index_ = PageIndexOrExit(doc_.get(), o.page, "--page");
  page_ = LoadPageOrExit(doc_.get(), index_);
}

void EditSession::Finish() {
  std::FILE* report = report_ != nullptr ? report_ : MessageStream();
  // The picture first: when it fails, FILE has not been touched yet.
  PngSize size{};
  if (png_) size = WritePagePng(page_.get(), zoom_, false, png_->path());

  std::string saved;
  if (copy_) {
    CopyBytes(o_.file, copy_->path());
    // Measured after the copy and before Save: a copy of 1000 bytes that grows to 1200 had a
    // change appended, one still at 1000 had none.
    const int64_t before = FileSize(copy_->path());
    // The named string keeps the UTF-16 buffer alive while Save reads through the pointer.
    const std::u16string path = ToU16(copy_->path());
    if (doc_->Save(reinterpret_cast<const tovchar_t*>(path.c_str())) != 1)
      Fail("the change could not be saved: nothing written");
    saved = FileSize(copy_->path()) > before
                ? "wrote " + copy_->Name() + ": " + o_.file + " with the change appended"
                : "wrote " + copy_->Name() + ": a copy of " + o_.file + " (nothing changed to append)";
  } else if (o_.save) {
    const int64_t before = FileSize(o_.file);
    // With a null path Save writes to the opened FILE itself, so no OutputFile stands between this
    // call and the book.
    if (doc_->Save(nullptr) != 1) Fail("the change could not be saved to " + o_.file);
    saved = FileSize(o_.file) > before ? "saved the change to " + o_.file
                                       : "nothing changed: " + o_.file + " was not written";
  } else {
    saved = "not saved: --save appends the change to FILE, -o COPY.pdf writes a changed copy";
  }
  // Reached only when the picture and the save have both succeeded; the report follows, so it
  // speaks of files already in place.
  if (copy_) copy_->Commit();
  if (png_) png_->Commit();
  std::fprintf(report, "%s\n", saved.c_str());
  if (png_)
    std::fprintf(report, "%s: page %d, %d x %d pixels\n", png_->Name().c_str(), PageNumber(), size.width,
                 size.height);
}

std::string KindName(int32_t type) {
  // The kind is in the low byte; higher bits are masked off, so they cannot turn a known kind into
  // "unknown".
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
  // Sixteen digits and the terminator fit; the id 255 becomes 00000000000000ff.
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(id));
  return buf;
}

std::vector<uint32_t> RecordOf(ITovAnnot* annot) {
  // The call without a buffer asks for the size in bytes, while the vector counts 32-bit words: 28
  // bytes make 7 words.
  const int32_t size = annot->Serialize(nullptr, 0);
  if (size <= 0) return {};
  std::vector<uint32_t> record(static_cast<size_t>(size) / 4);
  // A different size the second time means the buffer may not hold a whole record, so none is
  // returned.
  if (annot->Serialize(record.data(), static_cast<uint32_t>(size)) != size) return {};
  return record;
}

std::string RecordHex(const std::vector<uint32_t>& record) {
  std::string out;
  // Room for a space, eight digits and the terminator. The words 1 and 255 come out as "00000001
  // 000000ff".
  char buf[12];
  for (size_t i = 0; i < record.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%08x", i == 0 ? "" : " ", record[i]);
    out += buf;
  }
  return out;
}

}  // namespace cli
