// SPDX-License-Identifier: AGPL-3.0-or-later
// Every file a command writes goes through OutputFile: it is written under a
// temporary name beside its target (beside the file it points to, for a
// symbolic link, which stays a link) and renamed over the target only when the
// command has succeeded, so a failed or interrupted command leaves the
// target as it was (an existing file byte for byte, a missing one missing)
// and no temporary file behind.
#ifndef TOVPDF_TOOLS_OUTPUT_FILE_H
#define TOVPDF_TOOLS_OUTPUT_FILE_H

#include <cstdio>
#include <string>

namespace cli {

class OutputFile {
 public:
  // Creates the temporary file for target: ".NAME.XXXXXX" + suffix in
  // target's folder, or for "-" (standard output) in the system's temporary
  // folder. suffix lets a reader that goes by the name open the temporary
  // file (the module opens only names ending in ".pdf"). Ends the command
  // with status 1 when target is a folder or its folder does not exist or
  // may not be written. With flush, Commit first makes the file reach the
  // disk (the PDFs, which hold the user's notes); pictures, which can be
  // made again, are only renamed (a few milliseconds less per file).
  OutputFile(const std::string& target, const std::string& suffix, bool flush);
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the command writes now: the temporary file (it exists, empty).
  const std::string& path() const { return temp_; }
  // What the user named ("-" for standard output).
  const std::string& target() const { return target_; }
  bool ToStandardOutput() const { return target_ == "-"; }
  // A name for messages: the target, or "standard output".
  std::string Name() const;

  // Puts the written file in place: flushed to the disk when asked and
  // renamed over the target (which keeps an existing target's permissions,
  // or gets the usual ones for a new file), or copied to standard output.
  // Ends the command with status 1 when that fails.
  void Commit();

 private:
  std::string target_;
  std::string file_;  // the file written: target_, or the file its symbolic link points to
  std::string temp_;
  bool flush_ = false;
  bool committed_ = false;
  unsigned mode_ = 0;  // permissions for the target
};

// What a failed write says for errno error: "the disk is full" for ENOSPC,
// else the system's text.
std::string WriteErrorText(int error);

// True when a command writes its main output to standard output: messages
// then go to standard error, so that nothing mixes into the output.
bool StandardOutputTaken();
// Where messages go: standard output, or standard error while an output
// goes to standard output.
std::FILE* MessageStream();

}  // namespace cli

#endif
