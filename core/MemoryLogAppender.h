#pragma once
// Keeps the messages in memory, each as "yyyy-mm-dd hh:nn:ss:zzz" + TAB + message. With a
// MaxLength (bytes, 0 = no cap) the text is checked on every 1001st append and then cut to
// "......" followed by its last MaxLength - 6 bytes; the cut never splits a UTF-8 character.
#include "core/LogAppender.h"
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <string>

class TMemoryLogAppender : public TLogAppender {
public:
  std::int32_t AppendCount = 0;
  platform::rtl::StringList Lines;
  std::int32_t MaxLength = 0;

  void Append(const std::string& msg) override;
  std::string GetText() const { return Lines.Text(); }
  void Clear() { Lines.Clear(); }
  void TrimToMaxLength();
};
