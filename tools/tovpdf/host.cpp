#include "tovpdf/host.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <utf8.h>

namespace cli {

std::u16string ToU16(const std::string& utf8) {
  std::string clean;
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(clean));
  std::u16string out;
  utf8::utf8to16(clean.begin(), clean.end(), std::back_inserter(out));
  return out;
}

std::string ToU8(const std::u16string& utf16) {
  std::string out;
  try {
    utf8::utf16to8(utf16.begin(), utf16.end(), std::back_inserter(out));
  } catch (const utf8::exception&) {
    out += "\xEF\xBF\xBD";
  }
  return out;
}

std::string ToU8(const tovchar_t* utf16) {
  return utf16 != nullptr ? ToU8(std::u16string(reinterpret_cast<const char16_t*>(utf16))) : "";
}

void Fail(const std::string& message) { throw CommandFailure(message); }

Ref<ITovDocument> OpenOrExit(const std::string& path) {
  ITovModule* module = TovGetModule();
  if (module == nullptr) Fail("the module could not start its engine");
  ITovDocument* doc = nullptr;
  const std::u16string wide = ToU16(path);
  const int32_t rc = module->OpenDocument(reinterpret_cast<const tovchar_t*>(wide.c_str()), &doc);
  if (rc != TOV_OK || doc == nullptr)
    Fail("cannot open " + path +
         " (it must be an existing PDF file whose name ends in .pdf, without a password)");
  return Ref<ITovDocument>(doc);
}

Ref<ITovPage> LoadPageOrExit(ITovDocument* doc, int index) {
  if (index < 0 || index >= doc->GetPageCount())
    Fail("page " + std::to_string(index) + " is outside 0.." + std::to_string(doc->GetPageCount() - 1));
  ITovPage* page = doc->LoadPage(index);
  if (page == nullptr) Fail("page " + std::to_string(index) + " cannot be loaded");
  return Ref<ITovPage>(page);
}

}  // namespace cli
