// SPDX-License-Identifier: AGPL-3.0-or-later
// Independent readers as oracles: running MuPDF's and qpdf's tools on a file
// and reading what they print.
#ifndef TOVPDF_TESTS_SUPPORT_ORACLES_H
#define TOVPDF_TESTS_SUPPORT_ORACLES_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tovtest {

// text quoted for the shell.
std::string ShellQuote(const std::string& text);

// Runs a shell command and returns its standard output; *status (when not
// null) gets its exit status (-1 when it could not run). Standard error is
// dropped.
std::string RunCapture(const std::string& command, int* status = nullptr);

// Runs a shell command with its output (standard output and error)
// dropped; its exit status, -1 when it did not exit.
int RunQuiet(const std::string& command);

// Runs a MuPDF script (`mutool run`) with the arguments; its output.
std::string MutoolRun(const std::string& script, const std::vector<std::string>& args,
                      int* status = nullptr);

// `qpdf --json --json-key=KEY FILE` (with --password when given), parsed;
// a null value when qpdf failed.
nlohmann::json QpdfJson(const std::string& path, const std::string& key, const std::string& password = "");

// True when the file exists (the Debian documentation files used as real
// books are installed by scripts/install-deps).
bool HaveFile(const std::string& path);

// Real books (Debian documentation files) whose reading is compared with
// the oracles'; a test passes over those that are not installed.
inline const char* const kBooks[] = {
    "/usr/share/doc/gnuplot/gnuplot.pdf",
    "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
};

}  // namespace tovtest

#endif
