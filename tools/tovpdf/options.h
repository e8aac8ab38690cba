// SPDX-License-Identifier: AGPL-3.0-or-later
// The one style of every command: a sentence that says what it does, its
// options in words a user knows, an example, and the same names for the same
// things (FILE, --page, --pages, -o, --json). Values are taken as text and
// read by values.h and page_range.h, so that every refusal says in plain
// words what the option takes.
#ifndef TOVPDF_TOOLS_OPTIONS_H
#define TOVPDF_TOOLS_OPTIONS_H

#include <CLI/CLI.hpp>
#include <string>

namespace cli {

// What --help prints about a command.
struct CommandHelp {
  const char* name;
  const char* sentence;  // what it does, one sentence: also the README's table entry
  const char* details;   // more lines, or ""
  const char* example;   // one or more command lines, one per line
};

// Adds a command with its help text and the help flag.
CLI::App* AddCommand(CLI::App& app, const CommandHelp& help);

// The input PDF: positional FILE.
CLI::Option* AddPdfArgument(CLI::App* cmd, std::string* file);
// --page PAGE: one page from 1, N for the last (the default given in words).
CLI::Option* AddPageOption(CLI::App* cmd, std::string* page, const std::string& description);
// --pages PAGES: ranges such as 1-5,8 or 3-N.
CLI::Option* AddPagesOption(CLI::App* cmd, std::string* pages, const std::string& description);
// -o, --output: the command's main output; "-" for standard output.
CLI::Option* AddOutputOption(CLI::App* cmd, std::string* output, const std::string& what);
// --json.
CLI::Option* AddJsonFlag(CLI::App* cmd, bool* json);

// The exit statuses, as every command's help ends.
extern const char kExitStatusHelp[];

// Ends the command with status 2 unless name ends in extension (any case)
// or is "-": an option that writes a PDF takes a .pdf name and one that
// writes a PNG a .png name, so the one cannot be written under the other's
// name.
void RequireExtension(const std::string& name, const std::string& option, const std::string& extension);

}  // namespace cli

#endif
