// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/options.h"

#include <cctype>

#include "tovpdf/exit_status.h"

namespace cli {

// Builds the parts of a command's line parser: a CLI11 subcommand with its help footer, and
// options that put their text into strings or flags the caller owns. AddCommand comes first,
// because the other Add helpers hang their options on the App it returns. Values are stored here
// as plain text; RequireExtension is a separate check on an output name, and it reports a wrong
// one through UsageError.
const char kExitStatusHelp[] =
    "Exit status: 0 when the command did its work, 1 when the work failed (a file that cannot\n"
    "be opened, read or written, an edit the module refused), 2 when the command line is wrong\n"
    "(an unknown command or option, a missing or malformed value, a page the file does not have).\n"
    "A command that fails leaves every file as it was.";

CLI::App* AddCommand(CLI::App& app, const CommandHelp& help) {
  CLI::App* cmd = app.add_subcommand(help.name, help.sentence);
  cmd->group("Commands");
  std::string footer;
  // Only the first character is tested, so details must be "" and not null when there is nothing
  // to add.
  if (*help.details != 0) footer += std::string(help.details) + "\n\n";
  footer += "Example:\n";
  std::string example = help.example;
  size_t at = 0;
  // Indents each example line by two spaces. A final newline adds no blank line, since at then
  // equals the size and the loop ends.
  while (at < example.size()) {
    const size_t end = example.find('\n', at);
    footer += "  " + example.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  footer += "\n";
  footer += kExitStatusHelp;
  cmd->footer(footer);
  return cmd;
}

// CLI11 keeps a reference to *file and fills it while parsing, so the string must live until then.
CLI::Option* AddPdfArgument(CLI::App* cmd, std::string* file) {
  return cmd->add_option("FILE", *file, "the PDF file (its name ends in .pdf)")->required()->type_name("");
}

CLI::Option* AddPageOption(CLI::App* cmd, std::string* page, const std::string& description) {
  return cmd->add_option("--page", *page, description)->type_name("PAGE");
}

CLI::Option* AddPagesOption(CLI::App* cmd, std::string* pages, const std::string& description) {
  return cmd->add_option("--pages", *pages, description)->type_name("PAGES");
}

CLI::Option* AddOutputOption(CLI::App* cmd, std::string* output, const std::string& what) {
  return cmd->add_option("-o,--output", *output, what + "; - writes it to standard output")
      ->type_name("OUT");
}

CLI::Option* AddJsonFlag(CLI::App* cmd, bool* json) {
  return cmd->add_flag("--json", *json, "print JSON instead of text (it starts with a \"version\" key)");
}

void RequireExtension(const std::string& name, const std::string& option, const std::string& extension) {
  if (name == "-") return;
  // Strictly longer, so a bare ".pdf" is refused. Only the name's letters are lowered, so
  // extension must be given in lower case.
  bool matches = name.size() > extension.size();
  for (size_t i = 0; matches && i < extension.size(); ++i)
    matches = std::tolower(static_cast<unsigned char>(name[name.size() - extension.size() + i])) ==
              extension[i];
  if (!matches)
    UsageError(option + " takes a name ending in " + extension + " (or - for standard output), not '" +
               name + "'");
}

}  // namespace cli
