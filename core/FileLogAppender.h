#pragma once
// Appends each message as one line to a text file.
#include "core/LogAppender.h"

#include <string>

class TFileLogAppender : public TLogAppender {
public:
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  std::string FileName;
  // Writes through AppendLogLineToFile; an empty FileName drops the message.
  void Append(const std::string& msg) override;
};

// Appends "[yyyy-mm-dd hh.nn.ss.zzz] " + Msg + line break to the file (created when missing),
// opening and closing it for each line. Returns false when the line could not be written;
// the first failure for a file name is reported on standard error, later ones silently.
bool AppendLogLineToFile(const std::string& fileName, const std::string& msg);

// Whether a line could not be written to the file since the program started: a run whose log
// lost lines does not end as a success.
bool LogFileWriteFailed(const std::string& fileName);
