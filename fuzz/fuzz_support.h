// SPDX-License-Identifier: AGPL-3.0-or-later
// Pieces shared by the fuzz targets and the seed writer: a quiet engine, a
// scratch file per process, and the page of text that the annotation targets
// create their annotations on.
#ifndef TOVPDF_FUZZ_FUZZ_SUPPORT_H
#define TOVPDF_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovpdf/tovpdf.h"

namespace tovfuzz {

// Turns off the engine's warnings and error messages on the module's context
// (printing them is most of the time spent on broken input) unless
// TOVPDF_FUZZ_VERBOSE is set in the environment. Idempotent.
void QuietEngine();

// A path in /dev/shm (the system's temporary folder when that is missing),
// unique to the process and the tag.
std::string ScratchPath(const char* tag);
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size);
std::u16string Wide(const std::string& ascii);

// Every annotation that m lists, each as its record followed by its id (two
// words), sorted: what an undo must give back exactly.
std::vector<std::vector<uint32_t>> ManagerState(ITovAnnotManager* m);

// The fixture of the annotation targets: one 612 x 792 page with lines of
// 14-point Helvetica from x = 72, the first baseline at y = 100 (page space,
// y down) and the next ones 30 points further down each.
std::string AnnotPagePdf();
constexpr int kAnnotPageLines = 8;
constexpr float kAnnotPageLineTop = 100;
constexpr float kAnnotPageLineStep = 30;

// AnnotPagePdf written once into a scratch file, opened, and its page loaded;
// the same page for every call until Renew. Creating annotations makes the
// engine document grow even when they are removed again (objects are never
// reused), so a target calls Tick once per input and the document is opened
// afresh every `renewEvery` ticks. Null when the module cannot open it.
class AnnotPage {
 public:
  explicit AnnotPage(int renewEvery) : renewEvery_(renewEvery) {}
  ITovPage* Get();
  void Tick();
  void Renew();

 private:
  int renewEvery_;
  int ticks_ = 0;
  ITovDocument* doc_ = nullptr;
  ITovPage* page_ = nullptr;
};

}  // namespace tovfuzz

#endif
