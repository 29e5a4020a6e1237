/*
 * Converts the field's current text into integer, floating-point, date-time and boolean values. A
 * NULL field gives 0 or false. Integer, float and date-time conversion raise EConvertError unless
 * the whole text parses.
 */
#include "platform/db/Field.h"

#include "platform/db/Value.h"
#include "platform/rtl/Exception.h"

#include <charconv>
#include <strings.h>

int64_t TField::AsInteger() const {
  if (FIsNull) return 0;
  int64_t v = 0;
  const char* b = FText.data();
  const char* e = b + FText.size();
  auto r = std::from_chars(b, e, v);
  // from_chars has to consume every character, so "12abc" raises. A leading "+" or space also
  // raises, because from_chars accepts neither.
  if (r.ec != std::errc() || r.ptr != e) throw EConvertError("'" + FText + "' is not a valid integer value");
  return v;
}

double TField::AsFloat() const {
  if (FIsNull) return 0;
  double v = 0;
  const char* b = FText.data();
  const char* e = b + FText.size();
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e)
    throw EConvertError("'" + FText + "' is not a valid floating point value");
  return v;
}

double TField::AsDateTime() const {
  if (FIsNull) return 0;
  double v = 0;
  if (!platform::db::SqlTextToDateTime(FText, v))
    throw EConvertError("'" + FText + "' is not a valid date and time");
  return v;
}

bool TField::AsBoolean() const {
  if (FIsNull || FText.empty()) return false;
  if (strcasecmp(FText.c_str(), "true") == 0) return true;
  if (strcasecmp(FText.c_str(), "false") == 0) return false;
  double v = 0;
  // Any other text is true only when it starts with a non-zero number. The rest is not checked, so
  // "2x" is true and "abc" is false.
  auto r = std::from_chars(FText.data(), FText.data() + FText.size(), v);
  return r.ec == std::errc() && v != 0;
}
