#include "core/MemoryLogAppender.h"

#include "platform/rtl/StrUtils.h"

void TMemoryLogAppender::Append(const std::string& msg) {
  Lines.Add(LogTimeStamp(':', ':') + "\t" + msg);
  TrimToMaxLength();
}

void TMemoryLogAppender::TrimToMaxLength() {
  if (MaxLength <= 0) return;
  // Measuring the whole text is costly, so it is done only on every 1001st append.
  if (AppendCount < 1000) {
    ++AppendCount;
    return;
  }
  AppendCount = 0;
  std::string text = Lines.Text();
  auto max = static_cast<std::size_t>(MaxLength);
  if (text.size() <= max) return;
  std::size_t keep = max > 6 ? max - 6 : 0;
  std::size_t from = platform::rtl::Utf8CharStart(text, text.size() - keep);
  Lines.SetText("......" + text.substr(from));
}
