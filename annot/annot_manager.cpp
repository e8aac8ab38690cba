// ITovAnnotManager of CpdfPage: the page's annotations.
//
// Iteration works on the page's annotation list. Creating, finding by id,
// hit-testing and removing need the annotation classes, which are not built
// yet: those operations create nothing and find nothing.
#include <algorithm>

#include "page/cpdf_page.h"

ITovAnnot* CpdfPage::CreateFromRecord(const uint32_t* /*record*/, int32_t /*size*/) {
  return nullptr;
}

void* CpdfPage::Reserved1() { return nullptr; }

ITovInkAnnot* CpdfPage::AddInk(const TovPoint* /*points*/, int32_t /*count*/,
                               const int32_t* /*color*/, float /*width*/) {
  return nullptr;
}

ITovStextAnnot* CpdfPage::AddHighlight(ITovStextQuadList* /*quads*/, const int32_t* /*color*/,
                                       int32_t /*colorCount*/) {
  return nullptr;
}

ITovStextAnnot* CpdfPage::AddStrikeOut(ITovStextQuadList* /*quads*/, const int32_t* /*color*/,
                                       int32_t /*colorCount*/) {
  return nullptr;
}

ITovStextAnnot* CpdfPage::AddUnderline(ITovStextQuadList* /*quads*/, const int32_t* /*color*/,
                                       int32_t /*colorCount*/) {
  return nullptr;
}

ITovAnnot* CpdfPage::FindById(uint64_t /*id*/) { return nullptr; }

uint64_t CpdfPage::GetId(ITovAnnot* /*annot*/) { return 0; }

ITovAnnot* CpdfPage::GetFirst() {
  std::vector<ITovAnnot*>& list = Annotations();
  if (list.empty()) return nullptr;
  list.front()->AddRef();
  return list.front();
}

ITovAnnot* CpdfPage::GetNext(ITovAnnot* annot) {
  std::vector<ITovAnnot*>& list = Annotations();
  auto it = std::find(list.begin(), list.end(), annot);
  if (annot == nullptr || it == list.end() || ++it == list.end()) return nullptr;
  (*it)->AddRef();
  return *it;
}

int32_t CpdfPage::GetAll(ITovAnnot** array, int32_t capacity) {
  std::vector<ITovAnnot*>& list = Annotations();
  if (array == nullptr) return static_cast<int32_t>(list.size());
  int32_t copied = 0;
  for (ITovAnnot* a : list) {
    if (copied >= capacity) break;
    a->AddRef();
    array[copied++] = a;
  }
  return copied;
}

int32_t CpdfPage::HitTestInk(const TovPoint* /*points*/, int32_t /*count*/, ITovAnnot** /*array*/,
                             int32_t /*capacity*/) {
  // No ink annotation can be hit: none is known to the page yet.
  return 0;
}

void CpdfPage::Remove(ITovAnnot* /*annot*/) {}
