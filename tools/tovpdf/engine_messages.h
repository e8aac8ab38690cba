// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's warnings as the command-line host shows them (its errors are
// said by the command in plain words): on
// standard error, each line prefixed with the file it is about
// ("tovpdf: book.pdf: warning: ..."), or not at all with -q.
#ifndef TOVPDF_TOOLS_ENGINE_MESSAGES_H
#define TOVPDF_TOOLS_ENGINE_MESSAGES_H

#include <tovpdf/tovpdf.h>

#include <string>

namespace cli {

// Installs the host's message callback; quiet drops every engine message.
void SetUpEngineMessages(bool quiet);
// The file (or folder) that the next messages are about.
void SetMessageSource(const std::string& path);

}  // namespace cli

#endif
