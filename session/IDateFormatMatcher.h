#pragma once
// Answers for destination options whether a field is a date/time field (the table
// destination asks its table structure, a file destination its type options).
#include <string>

class IDateFormatMatcher {
public:
  virtual ~IDateFormatMatcher() = default;
  virtual bool IsDateField(const std::string& Name) = 0;
};
