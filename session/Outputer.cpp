#include "session/Outputer.h"

#include "core/FileLogAppender.h"
#include "core/LogAppender.h"
#include "session/TimeTexts.h"

#include <cstdio>

void TOutputer::WriteMessage(const std::string& Msg) {
  if (!LogFile.empty()) {
    AppendLogLineToFile(LogFile, Msg);
  } else if (ToStdErrWithoutLogFile) {
    std::string Line = "[";
    Line += LogTimeStamp('.', '.');
    Line += "] ";
    Line += Msg;
    Line += "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
  }
}

void TConvertOutputer::AttachStatus() {
  if (!Status) return;
  Status->OnError = [this](TConvertStatus&) { OnStatusError(); };
  Status->OnMessage = [this](TConvertStatus&) { OnStatusMessage(); };
  Status->OnStart = [this](TConvertStatus&) { OnStatusStart(); };
  Status->OnFinish = [this](TConvertStatus&) { OnStatusFinish(); };
  Status->OnProgress = [this](TConvertStatus&) { OnStatusProgress(); };
}

void TLogConvertOutputer::OnStatusError() {
  WriteMessage(Status->ErrorMessage);
}

void TLogConvertOutputer::OnStatusMessage() {
  WriteMessage(Status->Message);
}

void TLogConvertOutputer::OnStatusFinish() {
  std::string Text = std::to_string(Status->ConvertedCount) + " records" +
                     "    Elapsed: " + FormatElapsedTime(Status->GetElapsedMs(), true);
  if (Status->ErrorCount > 0) Text += ".  " + std::to_string(Status->ErrorCount) + " rows can not convert.";
  if (!Status->SourceDesc.empty() && !Status->DestDesc.empty()) {
    WriteMessage(Status->SourceDesc);
    WriteMessage(Status->DestDesc);
  }
  WriteMessage(Text);
}
