// tovpdf: the command-line host of the TovPdf module.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"

int main(int argc, char** argv) {
  CLI::App app{"tovpdf: try the TovPdf module on a PDF file"};
  app.require_subcommand(1);
  cli::AddInfoCommand(app);
  cli::AddInkCommand(app);
  cli::AddMarkCommand(app);
  cli::AddAnnotsCommand(app);
  cli::AddEraseCommand(app);
  cli::AddSaveCommand(app);
  cli::AddRenderCommand(app);
  cli::AddTextCommand(app);
  cli::AddThumbsCommand(app);
  cli::AddImages2PdfCommand(app);
  try {
    CLI11_PARSE(app, argc, argv);
  } catch (const cli::CommandFailure& failure) {
    std::fprintf(stderr, "tovpdf: %s\n", failure.what());
    return 1;
  }
  return 0;
}
