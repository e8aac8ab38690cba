// SPDX-License-Identifier: AGPL-3.0-or-later
// A device that sends everything it is sent to two devices, the first one
// first (the engine of this version has none of its own).
#ifndef TOVPDF_PAGE_TEE_DEVICE_H
#define TOVPDF_PAGE_TEE_DEVICE_H

#include <mupdf/fitz.h>

namespace tov::page {

// Purpose: a device in front of first and second (which it does not own:
//          closing and dropping it leaves them alone; the caller closes
//          them). It takes the hints and flags of first, the device whose
//          output matters (the other one only watches).
// Engine work: raises the engine's errors.
fz_device* NewTeeDevice(fz_context* ctx, fz_device* first, fz_device* second);

}  // namespace tov::page

#endif
