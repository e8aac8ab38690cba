// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfEpaper: the e-paper extension's entry point (ITovEpaper), one for the
// process, handed out by TovGetEpaper. Like the module it is never
// destroyed. It checks the host's arguments and hands the work to the page
// code (page/grey_page.h).
#ifndef TOVPDF_MODULE_CPDF_EPAPER_H
#define TOVPDF_MODULE_CPDF_EPAPER_H

#include "object/base_object.h"
#include "page/grey_class_names.h"
#include "page/grey_page.h"
#include "tovpdf/tovpdf_epaper.h"

class CpdfEpaper : public cmmBaseObject<CpdfEpaper, ITovEpaper, &glszBNCpdfEpaper> {
 public:
  // The one instance; null when the module cannot start its engine.
  static CpdfEpaper* Instance();

  // Turns the host's options (null: the defaults) into a request: false for
  // options that break the rules of tovpdf_epaper.h.
  static bool ReadOptions(float zoom, const TovGreyOptions* options, tov::page::GreyRequest* out) noexcept;

  int32_t GetVersion() override;
  int32_t RenderGrey(ITovPage* page, float zoom, const TovGreyOptions* options, ITovGreyBitmap** out) override;
  int32_t GetContentBox(ITovPage* page, StextRect* out) override;

 private:
  CpdfEpaper() = default;
};

#endif
