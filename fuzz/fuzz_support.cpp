// SPDX-License-Identifier: AGPL-3.0-or-later
#include "fuzz/fuzz_support.h"

#include <mupdf/fitz.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "engine/engine_messages.h"
#include "module/tovpdf_module.h"
#include "tests/support/pdf_builder.h"

namespace tovfuzz {

namespace {

// Support code for the fuzz targets: it silences engine messages, writes scratch files, keeps one
// page of text open across inputs and takes comparable snapshots of a page's annotations.
// AnnotPage::Get builds the fixture PDF, writes it to a scratch path and opens it through the
// module on first use, then hands out the same page until Renew drops it. Get calls QuietEngine
// before it first asks for the module.
void Silent(int32_t, const char*, void*) {}

}  // namespace

void QuietEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  if (std::getenv("TOVPDF_FUZZ_VERBOSE") != nullptr) return;
  // Every context the module makes routes its messages through the host's
  // callback: the module's, the export's clones and the picture builder's.
  tov::engine::SetHostMessageCallback(Silent, nullptr);
}

std::string ScratchPath(const char* tag) {
  std::error_code ec;
  // The error_code overload turns a failed lookup into false instead of an exception, so the
  // temporary folder is used then.
  const std::string dir =
      std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  return dir + "/tovpdf-fuzz-" + std::to_string(getpid()) + "-" + tag + ".pdf";
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // An empty input succeeds without touching data.
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // result counts because buffered bytes may only fail to reach the file here.
  return std::fclose(f) == 0 && ok;
}

// Widens char by char with no decoding, so only ASCII comes out right.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string AnnotPagePdf() {
  static const char* const kLines[kAnnotPageLines] = {
      "The quick brown fox jumps over the lazy dog.",
      "Pack my box with five dozen liquor jugs.",
      "Sphinx of black quartz, judge my vow.",
      "How vexingly quick daft zebras jump!",
      "Waltz, bad nymph, for quick jigs vex.",
      "Glib jocks quiz nymph to vex dwarf.",
      "Jackdaws love my big sphinx of quartz.",
      "The five boxing wizards jump quickly.",
  };
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  for (int i = 0; i < kAnnotPageLines; ++i)
    page.content += tovtest::TextLine(72, kAnnotPageLineTop + kAnnotPageLineStep * i, 792, 14, kLines[i]);
  spec.pages.push_back(page);
  return tovtest::MakePdf(spec);
}

ITovPage* AnnotPage::Get() {
  if (page_ != nullptr) return page_;
  QuietEngine();
  const std::string path = ScratchPath("annot-page");
  const std::string pdf = AnnotPagePdf();
  if (!WriteBytes(path, reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size())) return nullptr;
  ITovModule* module = CTovpdfModule::Instance();
  if (module == nullptr || module->OpenDocument(Wide(path).c_str(), &doc_) != TOV_OK) {
    std::remove(path.c_str());
    return nullptr;
  }
  // The engine keeps the file open; the name is not needed any more.
  std::remove(path.c_str());
  page_ = doc_->LoadPage(0);
  // Dropping the document as well lets the next Get start from nothing.
  if (page_ == nullptr) {
    doc_->Release();
    doc_ = nullptr;
  }
  return page_;
}

void AnnotPage::Tick() {
  // With renewEvery_ at 300, the 300th call renews. A page pointer taken before Tick may be gone
  // after it, so call Get again.
  if (++ticks_ >= renewEvery_) Renew();
}

void AnnotPage::Renew() {
  ticks_ = 0;
  if (page_ != nullptr) page_->Release();
  if (doc_ != nullptr) doc_->Release();
  page_ = nullptr;
  doc_ = nullptr;
}

std::vector<std::vector<uint32_t>> ManagerState(ITovAnnotManager* m) {
  std::vector<ITovAnnot*> all(static_cast<size_t>(m->GetAll(nullptr, 0)));
  m->GetAll(all.data(), static_cast<int32_t>(all.size()));
  std::vector<std::vector<uint32_t>> state;
  for (ITovAnnot* a : all) {
    const int32_t size = a->Serialize(nullptr, 0);
    // Serialize counts bytes, the record 32-bit words: 40 bytes make 10 words.
    std::vector<uint32_t> record(size > 0 ? static_cast<size_t>(size) / 4 : 0);
    if (size > 0) a->Serialize(record.data(), static_cast<uint32_t>(size));
    const uint64_t id = m->GetId(a);
    // Low word first: id 0x100000002 is stored as 2, then 1.
    record.push_back(static_cast<uint32_t>(id));
    record.push_back(static_cast<uint32_t>(id >> 32));
    state.push_back(record);
    a->Release();
  }
  // Sorting makes two snapshots equal whatever order the manager lists the annotations in.
  std::sort(state.begin(), state.end());
  return state;
}

}  // namespace tovfuzz
