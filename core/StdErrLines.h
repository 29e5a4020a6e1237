#pragma once
// Standard error is shared by the run's messages (its log when no log file is given), the
// progress line a terminal shows, the failures reported once and the errors repeated at the end
// of a run that could not run. Everything written through here leaves as whole lines, one write
// each, so that writers on several threads never cut into one another's lines; and a progress
// line still shown is cleared first, so that no message is glued to its end.
#include <string_view>

// Writes Text with a line break after it (the line break it ends with counts as that one).
void WriteStdErrLine(std::string_view Text);
// Shows Text as the progress line: at the start of the terminal's line, the rest of it erased.
// It stays until the next progress line replaces it or a message or ClearStdErrProgress clears it.
void ShowStdErrProgress(std::string_view Text);
// Erases a progress line still shown; nothing when none is.
void ClearStdErrProgress();
