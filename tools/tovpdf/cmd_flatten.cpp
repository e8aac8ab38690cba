// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf flatten FILE -o COPY.pdf: a copy of FILE whose annotations are
// drawn into its pages, for readers that do not show annotations.
#include <tovpdf/tovpdf_pages.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"

namespace cli {

namespace {

struct FlattenOptions {
  std::string file;
  std::string output;
};

void RunFlatten(const FlattenOptions& o) {
  RequireExtension(o.file, "FILE", ".pdf");
  RequireExtension(o.output, "-o", ".pdf");
  // The copy is written under a name of its own first: the module cannot
  // see that it is to replace FILE, so that is refused here.
  struct stat in {}, out {};
  if (o.output != "-" && stat(o.file.c_str(), &in) == 0 && stat(o.output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    UsageError("-o must not name FILE itself: the book stays as it is");
  // The module writes beside the target and renames when whole; standard
  // output gets the finished file through a temporary one.
  OutputFile copy(o.output, ".pdf", true);
  const std::u16string source = ToU16(o.file);
  const std::u16string target = ToU16(copy.path());
  const int32_t result = TovWriteFlattenedCopy(reinterpret_cast<const tovchar_t*>(source.c_str()),
                                               reinterpret_cast<const tovchar_t*>(target.c_str()));
  switch (result) {
    case TOV_E_INVALIDARG:
      UsageError("-o must not name FILE itself");
    case TOV_E_OPEN_FAILED:
      Fail(o.file + " cannot be read as a PDF");
    case TOV_E_NEEDS_PASSWORD:
      Fail(o.file + " needs a password; a flattened copy is made of files without one");
    case TOV_FAILED:
      Fail("the flattened copy could not be written: nothing written");
    default:
      break;
  }
  copy.Commit();
  std::fprintf(MessageStream(), "wrote %s: %d annotation%s drawn into the pages\n", copy.Name().c_str(), result,
               result == 1 ? "" : "s");
}

}  // namespace

void AddFlattenCommand(CLI::App& app) {
  auto o = std::make_shared<FlattenOptions>();
  CLI::App* cmd = AddCommand(
      app, {"flatten", "Write a copy whose annotations are part of the pages, for readers that hide them.",
            "Every annotation that is drawn (notes, highlights, ink, stamps, shapes ...) becomes\n"
            "part of its page's contents in the copy and is no annotation any more; links, form\n"
            "fields and hidden annotations stay. FILE is not changed.",
            "tovpdf flatten book.pdf -o shared.pdf"});
  AddPdfArgument(cmd, &o->file);
  AddOutputOption(cmd, &o->output, "the flattened copy (the name ends in .pdf)")->required();
  cmd->callback([o] { RunFlatten(*o); });
}

}  // namespace cli
