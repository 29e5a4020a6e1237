/*
 * Helpers around data sets and connections: dates as ISO text, a short user@server:port:database
 * label, reopening DBF connections, and numeric display formats. SetNumericDisplayFormats writes
 * formats of the form "#0", or "#0." followed by '#' signs. FormatDisplayValue applies exactly
 * those formats to value text by rounding the decimal string itself, so binary floating-point
 * rounding never changes the shown digits. Any other format passes the text through unchanged.
 */
#include "platform/db/DataSetUtils.h"

#include "platform/db/Value.h"

#include <cctype>
#include <charconv>
#include <cstdio>

// Null fields and types other than dates keep AsString; dates are decoded into parts and printed
// zero-padded as a date, a time, or both joined by a space.
std::string FieldToISOText(const TField& field) {
  const TFieldType t = field.DataType;
  if (field.IsNull() || (t != ftDate && t != ftTime && t != ftDateTime)) return field.AsString();
  const platform::db::DateTimeParts p = platform::db::DecodeDateTime(field.AsDateTime());
  char buf[40];
  if (t == ftDate)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  else if (t == ftTime)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
  return buf;
}

// The pieces are joined with '@' and ':' and a trailing ':' is dropped: user "u", server "h", port
// 3306 and no database give "u@h:3306:" and then "u@h:3306". A port of 0 or below is left out, and
// all-empty fields give "".
std::string GetConnectionText(const TUniConnection& c) {
  std::string text;
  if (!c.Username().empty()) text += c.Username() + "@";
  if (!c.Server().empty()) text += c.Server() + ":";
  if (c.Port() > 0) text += std::to_string(c.Port()) + ":";
  if (!c.Database().empty()) text += c.Database();
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

void GetConnectionText(std::string& text, const TUniConnection& connection) {
  text = GetConnectionText(connection);
}

void ReopenDBFConnection(TUniConnection& connection) {
  // Connections with other providers are left as they are.
  if (connection.ProviderName() != "DBF") return;
  connection.Disconnect();
  connection.Connect();
}

void SetNumericDisplayFormats(TUniQuery& dataSet) {
  for (size_t i = 0; i < dataSet.FieldCount(); ++i) {
    TField& f = dataSet.Fields(i);
    switch (f.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      f.DisplayFormat = "#0";
      break;
    case ftFloat:
      // Precision 3 gives "#0.###"; Precision 0 gives "#0.", which FormatDisplayValue reads as
      // zero decimals.
      f.DisplayFormat = "#0." + std::string(static_cast<size_t>(f.Precision > 0 ? f.Precision : 0), '#');
      break;
    case ftBCD:
      f.DisplayFormat = "#0." + std::string(static_cast<size_t>(f.Size > 0 ? f.Size : 0), '#');
      break;
    default:
      break;
    }
  }
}

namespace {

// Rounds a plain decimal text (optional sign, digits, optional "." and digits) to at most
// `decimals` decimals, half away from zero, and drops trailing zeros of the fraction.
std::string RoundDecimalText(const std::string& text, size_t decimals) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  std::string whole, fraction;
  const size_t dot = text.find('.', i);
  whole = text.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  if (dot != std::string::npos) fraction = text.substr(dot + 1);
  if (whole.empty()) whole = "0";
  bool up = false;
  if (fraction.size() > decimals) {
    // Only the first dropped digit decides: "1.2349" with 2 decimals looks at '4' and gives
    // "1.23".
    up = fraction[decimals] >= '5';
    fraction.resize(decimals);
  }
  std::string digits = whole + fraction;
  // The carry runs right to left through the whole and fraction digits alike: "9.995" with 2
  // decimals gives the digits "999", then "1000", split as "10" and "00" and shown as "10".
  if (up) {
    size_t k = digits.size();
    while (k > 0) {
      --k;
      if (digits[k] == '9') {
        digits[k] = '0';
        if (k == 0) {
          digits.insert(digits.begin(), '1');
          break;
        }
      } else {
        ++digits[k];
        break;
      }
    }
    if (digits.empty()) digits = "1";
  }
  whole = digits.substr(0, digits.size() - fraction.size());
  fraction = digits.substr(digits.size() - fraction.size());
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  // Leading zeros go: "007.50" becomes "7.5".
  const size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "0" : whole.substr(first);
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  // "-0.004" with 2 decimals rounds to "0", which gets no sign.
  if (negative && out != "0") out.insert(out.begin(), '-');
  return out;
}

bool IsPlainDecimal(const std::string& text) {
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
      ++digits;
  // There must be at least one digit, with one optional sign and one optional dot: "5." and ".5"
  // pass; "-", "." and "1e5" do not.
  return digits > 0 && i == text.size();
}

} // namespace

std::string FormatDisplayValue(const std::string& format, const std::string& text) {
  size_t decimals = 0;
  if (format == "#0") {
    decimals = 0;
  } else if (format.rfind("#0.", 0) == 0 && format.find_first_not_of('#', 3) == std::string::npos) {
    // The count of '#' after "#0." is the number of decimals: "#0.##" gives 2.
    decimals = format.size() - 3;
  } else {
    return text;
  }
  if (IsPlainDecimal(text)) return RoundDecimalText(text, decimals);
  // Exponent notation ("1e20") of floating-point columns.
  if (text.find_first_of("eE") == std::string::npos) return text;
  double value = 0;
  const char* end = text.data() + text.size();
  // The text holds an 'e' here, so text[0] exists; from_chars takes no leading '+', so it is
  // skipped.
  const auto parsed = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), end, value);
  if (parsed.ec != std::errc() || parsed.ptr != end) return text;
  // Every digit the double holds, then the decimal rounding above.
  char buf[400];
  // This is the shortest fixed form of the double: "1e20" becomes "100000000000000000000". The
  // largest doubles need about 310 characters, which fits the buffer.
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (written.ec != std::errc()) return text;
  const std::string fixed(buf, written.ptr);
  return IsPlainDecimal(fixed) ? RoundDecimalText(fixed, decimals) : text;
}
