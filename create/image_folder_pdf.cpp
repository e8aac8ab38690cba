#include "create/image_folder_pdf.h"

namespace tov::create {

// Not built yet: writes nothing.
void CreatePdfFromImageFolder(const tovchar_t* /*folder*/, const tovchar_t* /*outputPath*/) {}

}  // namespace tov::create
