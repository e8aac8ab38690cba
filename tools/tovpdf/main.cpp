// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf: the command-line host of the TovPdf module.
#include <CLI/CLI.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <string>

#include "tovpdf/commands.h"
#include "tovpdf/engine_messages.h"
#include "tovpdf/exit_status.h"
#include "tovpdf/options.h"
#include "tovpdf/parse_messages.h"
#include "tovpdf/password.h"

#ifndef TOVPDF_VERSION
#define TOVPDF_VERSION "unknown"
#endif

namespace {

// "tovpdf" or "tovpdf COMMAND": whose help an error points to.
std::string CommandLineName(const CLI::App& app) {
  return app.get_subcommands().empty() ? "tovpdf" : "tovpdf " + app.get_subcommands()[0]->get_name();
}

// Every error is one line on standard error: what is wrong, naming the file
// or the option; a wrong command line also names the help that shows the
// right one.
int ErrorLine(const std::string& message, int status, const std::string& help) {
  std::fflush(stdout);
  if (status == cli::kExitUsage)
    std::fprintf(stderr, "tovpdf: %s (see '%s --help')\n", message.c_str(), help.c_str());
  else
    std::fprintf(stderr, "tovpdf: %s\n", message.c_str());
  return status;
}

// What a command line that names no command, or an unknown one, is told.
int NoCommand(const CLI::App& app, const std::string& what) {
  std::string names;
  for (const CLI::App* sub : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + sub->get_name();
  return ErrorLine(what + "; the commands are " + names, cli::kExitUsage, "tovpdf");
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A render of many pages allocates a few megabytes of pixels per page and
  // frees them again. Above glibc's threshold each block is a fresh mapping,
  // paid in page faults on every page (twenty times those of mutool draw);
  // kept in the heap, the next page reuses the same memory.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
  CLI::App app{"tovpdf: read, render and annotate PDF files with the TovPdf module.", "tovpdf"};
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", std::string("tovpdf ") + TOVPDF_VERSION, "show the version and exit");
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "do not show the engine's warnings about damaged or odd files");
  // -q and --help work after the command's name as well.
  app.fallthrough();
  app.require_subcommand(0, 1);
  app.footer(std::string("Pages are numbered from 1; N is the last page.\n"
                         "Every command has its own help: tovpdf COMMAND --help.\n\n") +
             cli::kExitStatusHelp);
  app.get_formatter()->column_width(34);
  app.get_formatter()->label("REQUIRED", "(required)");
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
  app.get_formatter()->label("Positionals", "Arguments");

  cli::AddInfoCommand(app);
  cli::AddRenderCommand(app);
  cli::AddThumbsCommand(app);
  cli::AddTextCommand(app);
  cli::AddImages2PdfCommand(app);
  cli::AddInkCommand(app);
  cli::AddMarkCommand(app);
  cli::AddTypedNoteCommands(app);
  cli::AddAnnotsCommand(app);
  cli::AddEraseCommand(app);
  cli::AddLassoCommand(app);
  cli::AddSaveCommand(app);
  cli::AddTocCommand(app);
  cli::AddLinksCommand(app);
  cli::AddSearchCommand(app);
  cli::AddLabelsCommand(app);
  cli::AddBboxCommand(app);
  cli::AddPagesCommand(app);
  cli::AddFlattenCommand(app);
  cli::AddNotesCommand(app);
  // Every command that opens a PDF takes its password.
  for (CLI::App* sub : app.get_subcommands({}))
    if (sub->get_name() != "images2pdf") cli::AddPasswordOptions(sub);
  // Runs once the whole command line is read, before the command itself.
  app.parse_complete_callback([&] { cli::SetUpEngineMessages(quiet); });

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ExtrasError& e) {
    if (app.get_subcommands().empty()) {
      // The first word that is not an option is what was taken for a command.
      for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') return NoCommand(app, std::string("unknown command '") + argv[i] + "'");
    }
    const std::string where = CommandLineName(app);
    return ErrorLine(cli::PlainParseMessage(e.what(), where), cli::kExitUsage, where);
  } catch (const CLI::ParseError& e) {
    const std::string where = CommandLineName(app);
    return ErrorLine(cli::PlainParseMessage(e.what(), where), cli::kExitUsage, where);
  } catch (const cli::CommandFailure& failure) {
    return ErrorLine(failure.what(), failure.status(), CommandLineName(app));
  }
  if (app.get_subcommands().empty()) return NoCommand(app, "no command given");
  return cli::kExitOk;
}
