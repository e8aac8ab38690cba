// SPDX-License-Identifier: AGPL-3.0-or-later
// The option parser's complaints in the words of the rest of the host: one
// plain sentence, naming the option or the word that is wrong.
#ifndef TOVPDF_TOOLS_PARSE_MESSAGES_H
#define TOVPDF_TOOLS_PARSE_MESSAGES_H

#include <string>

namespace cli {

// Rewrites one of the parser's messages ("The following argument was not
// expected: x", "--zoom: 1 required ZOOM missing", ...) into a plain
// sentence for the command named command ("tovpdf render"). A message it
// does not know comes back as it is, its first letter made small.
// Params: message, the parser's text; command, the command line's own name.
// Returns the sentence, without a full stop.
std::string PlainParseMessage(const std::string& message, const std::string& command);

}  // namespace cli

#endif
