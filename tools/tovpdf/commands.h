// SPDX-License-Identifier: AGPL-3.0-or-later
// Every subcommand of the command-line host registers itself here.
#ifndef TOVPDF_TOOLS_COMMANDS_H
#define TOVPDF_TOOLS_COMMANDS_H

#include <CLI/CLI.hpp>

namespace cli {

void AddAnnotsCommand(CLI::App& app);
void AddEraseCommand(CLI::App& app);
void AddLassoCommand(CLI::App& app);
void AddSaveCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddInkCommand(CLI::App& app);
void AddMarkCommand(CLI::App& app);
// The parser fills the options after this returns, so the callback shares ownership of them; -h
// means height here, which leaves --help alone for the help.
void AddRenderCommand(CLI::App& app);
// With --quads but no points, the selection runs from corner to corner of one page.
void AddTextCommand(CLI::App& app);
void AddThumbsCommand(CLI::App& app);
void AddImages2PdfCommand(CLI::App& app);
void AddTocCommand(CLI::App& app);
void AddLinksCommand(CLI::App& app);
// Without --page, hits arrive on a worker thread while the command waits for the end callback.
void AddSearchCommand(CLI::App& app);
void AddLabelsCommand(CLI::App& app);
void AddBboxCommand(CLI::App& app);
void AddPagesCommand(CLI::App& app);
void AddFlattenCommand(CLI::App& app);
void AddNotesCommand(CLI::App& app);
// note and textbox
void AddTypedNoteCommands(CLI::App& app);

}  // namespace cli

#endif
