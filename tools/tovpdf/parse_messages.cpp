// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/parse_messages.h"

#include <cctype>
#include <regex>

namespace cli {

namespace {

// Turns CLI11's error texts into plain sentences through a table of regular expressions and
// replacements. PlainParseMessage walks the table from the top, and the first pattern that matches
// the whole message decides the result, so a broad pattern belongs below a narrower one. A message
// that matches no entry keeps its words and loses at most its first capital, which is also what
// happens when the library's wording differs from the table.
struct Rewrite {
  const char* pattern;      // the whole message
  const char* replacement;  // $1, $2: the pattern's groups; {cmd}: the command
};

// CLI11's messages (Error.hpp), by what they say.
const Rewrite kRewrites[] = {
    {"The following arguments? (?:was|were) not expected: (.*)", "'$1' is not an option or argument of {cmd}"},
    {"(\\S+): \\d+ required \\S* ?missing", "$1 needs a value"},
    {"Expected exactly (\\d+) arguments to (\\S+), got (\\d+)", "$2 takes $1 value(s), not $3"},
    {"Expected at least (\\d+) arguments to (\\S+), got (\\d+)", "$2 takes at least $1 value(s), not $3"},
    {"(\\S+): At Most (\\d+) required but received (\\d+)", "$1 takes at most $2 value(s), not $3"},
    {"(\\S+): At least (\\d+) required but received (\\d+)", "$1 takes at least $2 value(s), not $3"},
    {"(\\S+): too many inputs for a flag", "$1 takes no value"},
    {"(\\S+): Should be true/false or a number", "$1 takes no value"},
    {"(\\S+) was given a disallowed flag override", "$1 takes no value"},
    {"Could not convert: (\\S+) = (.*)", "$1 does not take '$2'"},
    {"The value (.*) is not an allowed value for (\\S+)", "$2 does not take '$1'"},
    {"(\\S+) requires (\\S+)", "$1 needs $2 as well"},
    {"(\\S+) excludes (\\S+)", "$1 and $2 cannot be given together"},
    {"(\\S+) is required", "$1 is required"},
};

}  // namespace

std::string PlainParseMessage(const std::string& message, const std::string& command) {
  for (const Rewrite& r : kRewrites) {
    const std::regex pattern(r.pattern);
    if (!std::regex_match(message, pattern)) continue;
    // Fills in $1, $2 and $3 from the groups: "--zoom: 1 required ZOOM missing" becomes "--zoom
    // needs a value".
    std::string out = std::regex_replace(message, pattern, r.replacement);
    // {cmd} means nothing to the regex library, so it is replaced here by hand. The search
    // restarts at the front each time, so command must not itself contain "{cmd}".
    for (size_t at; (at = out.find("{cmd}")) != std::string::npos;) out.replace(at, 5, command);
    return out;
  }
  std::string out = message;
  // The second letter must be small, so a message that starts with an all-capital word keeps it.
  if (out.size() > 1 && std::isupper(static_cast<unsigned char>(out[0])) &&
      std::islower(static_cast<unsigned char>(out[1])))
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace cli
