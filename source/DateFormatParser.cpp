#include "source/DateFormatParser.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/Logger.h"
#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RegEx.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using platform::rtl::RegEx;
using platform::rtl::RegExMatch;
using platform::rtl::UpperCase;

namespace {

bool Contains(std::string_view s, std::string_view sub) {
  return s.find(sub) != std::string_view::npos;
}

int IntOr(const std::string& s, int def) {
  int v = 0;
  return platform::rtl::TryStrToInt(s, v) ? v : def;
}

// Milliseconds of a fraction of a second written with any number of digits: "5" is half a
// second, "246801" is 246 ms.
int FractionToMs(const std::string& digits) {
  if (digits.empty()) return 0;
  std::string d = digits.substr(0, 3);
  while (d.size() < 3)
    d += '0';
  return IntOr(d, 0);
}

std::string Pad(int v, std::size_t width) {
  std::string s = std::to_string(v);
  while (s.size() < width)
    s.insert(s.begin(), '0');
  return s;
}

// A zone offset at the end of a value: a sign, or a blank or "GMT" right before the hour (an
// unsigned run of digits right after the seconds or a fraction is no offset).
const char* const ZonePattern = R"re((?:[+|-]|(?<=\s)|(?<=GMT))(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re";

// An ISO or SQL date-time that names its zone: a "T" or blanks between date and time, seconds
// and a fraction of any length optional, then "Z", "UTC", "GMT" or an offset with or without
// its minutes (and "UTC"/"GMT" before it). Groups: year 1, month 2, day 3, hour 4, minute 5,
// second 6, fraction 7, "Z" 8, "UTC"/"GMT" alone 9, the offset's sign 10, hours 11, minutes 12.
const char* const IsoZonedPattern =
    R"re(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[Tt]|\s+)(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*)re"
    R"re((?:([Zz])|((?i:UTC|GMT))|(?i:UTC|GMT)?([+-])(\d{1,2})(?::?(\d{2}))?)$)re";

// The whole days of a count of seconds, rounded down (also before day 0).
int64_t FloorDays(int64_t seconds) {
  return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

// Days from 1899-12-30 (day 0 of the calendar functions) to 1970-01-01.
constexpr int64_t UnixDay = 25569;

// A date and time as seconds since 1970-01-01 00:00 on the same clock; false for no real date.
bool ClockSeconds(int year, int month, int day, int hour, int minute, int second, int64_t& out) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) return false;
  out = (static_cast<int64_t>(date) - UnixDay) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

struct TClock {
  int64_t Year = 0;
  int Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
TClock ClockOf(int64_t seconds) {
  TClock c;
  const int64_t days = FloorDays(seconds);
  const int64_t rest = seconds - days * 86400;
  DayNumberToDate(days + UnixDay, c.Year, c.Month, c.Day);
  c.Hour = static_cast<int>(rest / 3600);
  c.Minute = static_cast<int>(rest / 60 % 60);
  c.Second = static_cast<int>(rest % 60);
  return c;
}

// The sampled values of a column that show how its dates are written: a NULL marker (an empty
// cell, N/A, null, the zero date 00-00-0000, ...) is stored as NULL whatever the format, and
// taken as a sample it would decide the format of every real date.
std::vector<std::string> DatesOf(const TSampleRows& rows, int column) {
  std::vector<std::string> values;
  for (const TSampleRow& row : rows) {
    if (column >= static_cast<int>(row.size())) continue;
    const std::string& v = row[column];
    if (!IsDateNullMarker(platform::rtl::Trim(v))) values.push_back(v);
  }
  return values;
}

} // namespace

TDateFormatParser::TDateFormatParser(const TFormatSettings& settings) : FLocaleTranslator(settings) {
  Build();
  Initialize();
}

TDateFormatParser::TDateFormatParser(TDeferInit, const TFormatSettings& settings)
    : FLocaleTranslator(settings) {
  Build();
}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::Build() {
  static const struct {
    const char* Kind;
    const char* Pattern;
  } kinds[] = {{"YEAR_4_REG", R"((\d{4}))"},
               {"YEAR_2_REG", R"((\d{2}))"},
               {"MONTH_D_REG", R"((1[0-2]|0?[0-9]))"},
               {"MONTH_D_2_REG", R"((1[0-2]|0[0-9]))"},
               {"MONTH_W_REG", R"(([^\d\s\-\\]*))"},
               {"DAY_REG", R"(([1|2][0-9]|3[0-1]|0?[0-9]))"},
               {"DAY_2_REG", R"(([1|2][0-9]|3[0-1]|0[0-9]))"},
               {"HOUR_REG", R"((2[0-4]|1[0-9]|0?[0-9]))"},
               {"MINUTE_REG", R"(([0-5]?[0-9]))"},
               {"SECOND_REG", R"((0?[0-9]|[1-5][0-9]))"},
               {"F3_REG", R"((\d{3}))"},
               {"F6_REG", R"((\d{6}))"},
               {"F7_REG", R"((\d{7}))"},
               {"F9_REG", R"((\d{9}))"}};
  for (const auto& k : kinds)
    FGroupKinds[k.Pattern] = k.Kind;
  const RegEx& groups = RegEx::Cached(R"(\([^\(]*\))");
  FGroupPatterns.resize(FDetector.Count());
  for (int i = 0; i < FDetector.Count(); ++i) {
    FFormatPatterns[UpperCase(FDetector.Format(i))] = i;
    for (const RegExMatch& m : groups.MatchAll(FDetector.Pattern(i)))
      FGroupPatterns[i].push_back(m[0]);
  }
  FZuluVariant.assign(FDetector.Count(), -1);
  FZoneFree.assign(FDetector.Count(), -1);
  for (int i = 0; i < FDetector.Count(); ++i) {
    const std::string& f = FDetector.Format(i);
    if (f.size() < 3 || f.compare(f.size() - 3, 3, "TZR") != 0) continue;
    const std::string base = platform::rtl::Trim(f.substr(0, f.size() - 3));
    FZuluVariant[i] = FDetector.IndexOfFormat(base + "Z");
    FZoneFree[i] = FDetector.IndexOfFormat(base);
  }
}

void TDateFormatParser::Initialize() {
  FPlans.clear();
  FDBFormatKeys.clear();
  FDBFormatMap.clear();
  for (int i = 0; i < FDetector.Count(); ++i) {
    std::string key = TranslateFormat(FDetector.Format(i));
    // A later generic format with the same translation replaces the value, the key keeps its
    // first position.
    if (FDBFormatMap.find(key) == FDBFormatMap.end()) FDBFormatKeys.push_back(key);
    FDBFormatMap[key] = FDetector.Format(i);
  }
  SpecialFormats.clear();
  FSpecialSet.clear();
  InitSpecialFormats();
  FFormatList.clear();
  FFormatList.push_back(AutoDetect);
  FFormatList.insert(FFormatList.end(), FDBFormatKeys.begin(), FDBFormatKeys.end());
}

void TDateFormatParser::AddSpecialFormat(const std::string& format) {
  FPlans.clear();
  SpecialFormats.push_back(format);
  FSpecialSet.insert(UpperCase(format));
}

bool TDateFormatParser::IsSpecialFormat(const std::string& format) const {
  return FSpecialSet.count(UpperCase(format)) > 0;
}

std::string TDateFormatParser::GenericFormatOf(const std::string& dbFormat) const {
  auto it = FDBFormatMap.find(dbFormat);
  return it == FDBFormatMap.end() ? std::string() : it->second;
}

std::string TDateFormatParser::DefaultDBFormat() const {
  return TranslateFormat("yyyy-mm-dd hh24:mi:ss");
}

void TDateFormatParser::ClearFormatCaches() {
  FMonthNameFormats.clear();
  FAmPmFormats.clear();
}

std::string TDateFormatParser::DetectFormat(const std::string& value) {
  ClearFormatCaches();
  return FDetector.Detect(value);
}

std::string TDateFormatParser::DetectDBFormat(const std::string& value) {
  std::string r = TranslateFormat(DetectFormat(value));
  if (UpperCase(r) == ColumnCannotDetect) r = DefaultDBFormat();
  return r;
}

std::string TDateFormatParser::GetDBFormat(const std::string& format, TFieldType) {
  return format;
}

void TDateFormatParser::Warn(const std::string& text) {
  FWarnings.push_back(text);
  TLog::GetGlobalLogger()->Info(text);
}

// The table index of the column's format, -1 when the values name none. Formats are compared
// by the full set of layouts each value fits, so that 01/02/2020 beside 25/02/2020 is read
// day-first although the first value alone would be month-first.
std::string TDateFormatParser::ChooseColumnFormat(const std::vector<std::string>& allValues,
                                                  const std::string& columnName, bool translate) {
  if (allValues.empty()) return std::string();
  // A value that names its own zone is read by its own layout, whatever the column's format:
  // the format is that of the values without a zone, where the column has any.
  std::vector<std::string> unzoned;
  for (const std::string& v : allValues)
    if (!CarriesZone(v)) unzoned.push_back(v);
  const bool allZoned = unzoned.empty();
  const std::vector<std::string>& values = allZoned ? allValues : unzoned;
  std::vector<int> common;
  bool first = true;
  for (const std::string& v : values) {
    std::vector<int> fits = FDetector.DetectAll(v);
    // A zone layout's pattern also takes a value without a zone (reading the last digits of its
    // seconds as an offset): such a value fits the layout without the zone only.
    if (!allZoned)
      fits.erase(std::remove_if(fits.begin(), fits.end(),
                                [&](int i) { return Contains(FDetector.Format(i), "TZR"); }),
                 fits.end());
    if (first) {
      common = std::move(fits);
      first = false;
    } else {
      std::vector<int> both;
      for (int i : common)
        for (int j : fits)
          if (i == j) both.push_back(i);
      common = std::move(both);
    }
    if (common.empty()) break;
  }
  const std::string lastFormat = FDetector.Detect(values.back());
  const int last = FDetector.IndexOfFormat(lastFormat);
  auto name = [&](int i) { return translate ? TranslateFormat(FDetector.Format(i)) : FDetector.Format(i); };
  // A detection without a column's name only asks what a column holds (is it a date column at
  // all?): its findings are no warnings about a date column.
  const bool quiet = columnName.empty();
  const std::string& column = columnName;
  int choice = -1;
  if (!common.empty()) {
    choice = common.front();
    for (int i : common)
      if (i == last) choice = last;
    std::vector<std::string> names;
    for (int i : common) {
      std::string n = name(i);
      bool seen = false;
      for (const std::string& x : names)
        seen = seen || x == n;
      if (!seen) names.push_back(n);
    }
    // Serial numbers below 1 fit both the time and the date-time reading, which convert alike.
    bool serialsOnly = true;
    for (int i : common)
      serialsOnly = serialsOnly && FDetector.Format(i).rfind("Excel", 0) == 0;
    if (names.size() > 1 && !serialsOnly && !quiet) {
      std::string list;
      for (const std::string& n : names)
        list += (list.empty() ? "\"" : ", \"") + n + "\"";
      Warn("Date format of column \"" + column + "\": every sample fits " + list + "; \"" + name(choice) +
           "\" is used");
    }
  } else if (const int zoned = ZoneFamilyFormat(values); zoned >= 0) {
    choice = zoned;
  } else if (last >= 0) {
    choice = last;
    if (quiet || allZoned) return FDetector.Format(choice);
    int reported = 0, misfits = 0;
    for (const std::string& v : values)
      if (!FDetector.Fits(v, choice)) {
        ++misfits;
        if (reported < 5) {
          Warn("Date format of column \"" + column + "\": the sample \"" + v + "\" does not fit \"" +
               name(choice) + "\"");
          ++reported;
        }
      }
    if (misfits > reported)
      Warn("Date format of column \"" + column + "\": " + std::to_string(misfits - reported) +
           " more samples do not fit \"" + name(choice) + "\"");
  }
  return choice < 0 ? std::string(TDateFormatDetector::CannotDetect) : FDetector.Format(choice);
}

std::string TDateFormatParser::DetectColumnDBFormat(const TSampleRows& rows, int column,
                                                    const std::string& columnName) {
  const std::string def = DefaultDBFormat();
  if (rows.empty() || column < 0 || column > static_cast<int>(rows.front().size()) - 1) return def;
  std::vector<std::string> values = DatesOf(rows, column);
  ClearFormatCaches();
  std::string r = ChooseColumnFormat(values, columnName, true);
  if (r.empty() || UpperCase(r) == ColumnCannotDetect) return def;
  return r == def ? r : TranslateFormat(r);
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, int column,
                                                  const std::string& columnName) {
  if (rows.empty() || column < 0 || column > static_cast<int>(rows.front().size()) - 1)
    return ColumnCannotDetect;
  // Every non-empty value counts here (N/A too): the column's type is proposed from what it
  // holds, and a column of markers is no date column.
  std::vector<std::string> values;
  for (const TSampleRow& row : rows)
    if (column < static_cast<int>(row.size()) && !row[column].empty()) values.push_back(row[column]);
  if (values.empty()) return ColumnCannotDetect;
  ClearFormatCaches();
  return ChooseColumnFormat(values, columnName, false);
}

std::string TDateFormatParser::ExpandIsoDateAlias(const std::string& format) const {
  std::string f = format;
  if (Contains(UpperCase(f), "ISODATE")) f = "yyyy-mm-ddThh24:mi:ss.fffTZR";
  return TranslateFormat(f);
}

std::string TDateFormatParser::PrepareValue(const std::string& value, const std::string& format) {
  CurrentValue = value;
  if (CurrentValue.empty()) return CurrentValue;
  InputFormat = format;
  ZoneStripped = false;
  ZoneSettled = false;
  const TFormatPlan& plan = PlanOf(format);
  if (plan.PerRecord)
    GenericFormat = FDetector.Detect(CurrentValue);
  else
    GenericFormat = plan.Generic;
  if (plan.PlainKept && IsPlainDateText(CurrentValue) && PlainValueKept(CurrentValue)) return CurrentValue;
  NormalizeIsoLetters();
  ConvertZulu();
  ConvertZoneToUtc();
  if (IsSpecialFormat(GenericFormat))
    NormalizeValue();
  else if (GenericFormat == "Excel DateTime" || GenericFormat == "Excel Date" ||
           GenericFormat == "Excel Time")
    ExcelSerialToText();
  CleanValue();
  return CurrentValue;
}

bool TDateFormatParser::KeepsValue(const std::string& value, const std::string& format) {
  if (value.empty()) return true;
  // The plan of a format that is detected per record never keeps plain values as they are.
  return PlanOf(format).PlainKept && IsPlainDateText(value) && PlainValueKept(value);
}

const TDateFormatParser::TFormatPlan& TDateFormatParser::PlanOf(const std::string& format) {
  auto it = FPlans.find(format);
  if (it != FPlans.end()) return it->second;
  TFormatPlan plan;
  plan.PerRecord = platform::rtl::LowerCase(format) == DetectPerRecord;
  if (!plan.PerRecord) {
    auto db = FDBFormatMap.find(format);
    plan.Generic = db == FDBFormatMap.end() ? format : db->second;
    // A value without letters meets none of the steps that look for letters (ISO marks, zone
    // names, month and day names, "Z"); what remains are the steps of the format itself: zone
    // offsets, the special layouts, serial numbers, and the kind's own cleaning.
    const std::string& g = plan.Generic;
    plan.PlainKept = !Contains(g, "TZR") && !IsSpecialFormat(g) && g != "Excel DateTime" &&
                     g != "Excel Date" && g != "Excel Time" && KeepsPlainValues(g);
  }
  // A load has a few formats, one per date column; a caller that passes many keeps few plans.
  if (FPlans.size() >= 256) FPlans.clear();
  return FPlans.emplace(format, std::move(plan)).first->second;
}

bool TDateFormatParser::IsPlainDateText(std::string_view value) {
  for (char c : value)
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '/' || c == ':' || c == '.' || c == ','))
      return false;
  return true;
}

void TDateFormatParser::ConvertZulu() {
  std::string& v = CurrentValue;
  if (v.size() < 17 || v.back() != 'Z') return;
  RegExMatch m =
      RegEx::Cached(R"re(^(\d{4})-(\d{1,2})-(\d{1,2})([T ])(\d{1,2}):(\d{2})(?::(\d{2}))?(\.\d+)?Z$)re")
          .Match(v);
  if (!m.matched) return;
  const int Sec = m.groups[7].found ? std::stoi(m[7]) : 0;
  int64_t utc = 0;
  TDateTime time = 0;
  const bool valid = ClockSeconds(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), 0, 0, 0, utc) &&
                     TryEncodeTime(std::stoi(m[5]), std::stoi(m[6]), Sec, 0, time);
  // An impossible date is not moved; the target reports it.
  if (!valid && (TargetZone || TargetZoneMinutes != 0)) return;
  utc += std::stoi(m[5]) * 3600 + std::stoi(m[6]) * 60 + Sec;
  const int64_t wall = valid ? TargetWall(utc, v, TargetIsInstant) : utc;
  const bool KeepZ = !GenericFormat.empty() && GenericFormat.back() == 'Z' && wall == utc;
  std::string Out = v.substr(0, v.size() - 1);
  if (wall != utc) {
    const TClock c = ClockOf(wall);
    Out = Pad(static_cast<int>(c.Year), 4) + "-" + Pad(c.Month, 2) + "-" + Pad(c.Day, 2) + m[4] +
          Pad(c.Hour, 2) + ":" + Pad(c.Minute, 2) +
          (m.groups[7].found ? ":" + Pad(c.Second, 2) : std::string()) +
          (m.groups[8].found ? m[8] : std::string());
  }
  v = KeepZ ? Out + "Z" : Out;
}

// The letters of ISO and mail layouts ("T", "Z", "GMT", "UTC") are matched literally by the
// targets' conversion functions; values may carry them in either case.
void TDateFormatParser::NormalizeIsoLetters() {
  const bool iso = IsIsoDate();
  std::string& v = CurrentValue;
  if (iso || Contains(GenericFormat, "ddT")) {
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
      if (v[i] == 't' && std::isdigit(static_cast<unsigned char>(v[i - 1])) &&
          std::isdigit(static_cast<unsigned char>(v[i + 1]))) {
        v[i] = 'T';
        break;
      }
  }
  if (!v.empty() && (iso || (!GenericFormat.empty() && GenericFormat.back() == 'Z'))) {
    if (v.back() == 'z') v.back() = 'Z';
    if (iso) {
      std::size_t p = v.rfind("z\")");
      if (p != std::string::npos) v[p] = 'Z';
    }
  }
  for (const char* word : {"GMT", "UTC"})
    if (Contains(GenericFormat, word)) {
      std::size_t p = platform::rtl::FindText(v, word);
      if (p != std::string::npos) v.replace(p, 3, word);
    }
}

int TDateFormatParser::ZoneFamilyFormat(const std::vector<std::string>& values) const {
  for (int i = 0; i < FDetector.Count(); ++i) {
    if (FZuluVariant[i] < 0 && FZoneFree[i] < 0) continue;
    bool all = true;
    for (const std::string& v : values)
      all = all && (FDetector.Fits(v, i) || (FZuluVariant[i] >= 0 && FDetector.Fits(v, FZuluVariant[i])) ||
                    (FZoneFree[i] >= 0 && FDetector.Fits(v, FZoneFree[i])));
    if (all) return i;
  }
  return -1;
}

bool TDateFormatParser::HasZoneSuffix(std::string_view value) {
  return RegEx::Cached(ZonePattern).IsMatch(value);
}

bool TDateFormatParser::ReadDateParts(const std::string& value, const std::string& format,
                                      TDateParts& parts) {
  auto it = FFormatPatterns.find(UpperCase(format));
  if (it == FFormatPatterns.end()) throw EConvertError("\"" + format + "\" is not a known date format");
  int idx = it->second;
  // A zone layout's pattern also takes a value without a zone, reading the last digits of its
  // seconds as a zone hour ("10:20:30" as 10:20:3 at +0): such a value is read by the layout
  // without the zone.
  if (FZoneFree[idx] >= 0 && !HasZoneSuffix(value)) idx = FZoneFree[idx];
  const RegEx& re = FDetector.Regex(idx);
  std::string subject = value;
  RegExMatch m = re.Match(subject);
  if (!m.matched) {
    subject = UpperCase(value);
    m = re.Match(subject);
    if (!m.matched) return false;
  }
  parts = TDateParts{};
  const std::vector<std::string>& groups = FGroupPatterns[idx];
  bool hourSeen = false, minuteSeen = false;
  std::string century;
  for (std::size_t k = 0; k < groups.size() && k + 1 < m.groups.size(); ++k) {
    auto kit = FGroupKinds.find(groups[k]);
    const std::string kind = kit == FGroupKinds.end() ? std::string() : kit->second;
    const std::string part = platform::rtl::Trim(m.groups[k + 1].text);
    if (groups[k] == "(19|20)") {
      century = part;
    } else if (kind == "YEAR_4_REG") {
      parts.Year = part;
    } else if (kind == "YEAR_2_REG") {
      // Two digits after the seconds are a fraction; after a century group they end the year.
      if (!parts.Second.empty())
        parts.Fraction = part;
      else
        parts.Year = (century.empty() ? std::string("20") : century) + part;
    } else if (kind == "MONTH_D_REG" || kind == "MONTH_D_2_REG") {
      parts.Month = part;
    } else if (kind == "MONTH_W_REG") {
      parts.Month = FLocaleTranslator.MonthNamesToNumbers(part);
    } else if (kind == "DAY_REG" || kind == "DAY_2_REG") {
      parts.Day = part;
    } else if (kind == "HOUR_REG") {
      if (!hourSeen) {
        parts.Hour = part;
        hourSeen = true;
      } else if (m.groups[k + 1].found) {
        parts.HasZone = true;
        const std::size_t off = m.groups[k + 1].offset;
        const bool negative = off > 0 && subject[off - 1] == '-';
        parts.ZoneMinutes = (negative ? -60 : 60) * IntOr(part, 0);
      }
    } else if (kind == "MINUTE_REG") {
      if (!minuteSeen) {
        parts.Minute = part;
        minuteSeen = true;
      } else if (parts.HasZone && m.groups[k + 1].found) {
        parts.ZoneMinutes += (parts.ZoneMinutes < 0 ? -1 : 1) * IntOr(part, 0);
      }
    } else if (kind == "SECOND_REG") {
      parts.Second = part;
    } else if (Contains(kind, "F") || (groups[k] == R"((\d))" && !parts.Second.empty())) {
      parts.Fraction = part;
    }
  }
  return true;
}

TDateTime TDateFormatParser::StrToDateTimeByFormat(const std::string& value, const std::string& format) {
  TDateParts p;
  if (!ReadDateParts(value, format, p)) return EncodeDate(1900, 1, 1);
  int hour = IntOr(p.Hour, 0);
  const std::string up = UpperCase(value);
  if (Contains(up, "PM") && hour < 12)
    hour += 12;
  else if (hour == 12 && Contains(up, "AM") && !Contains(up, "PM") && Contains(format, "AM"))
    hour = 0;
  TDateTime r = 0;
  if (!TryEncodeDateTime(IntOr(p.Year, 1900), IntOr(p.Month, 1), IntOr(p.Day, 1), hour, IntOr(p.Minute, 0),
                         IntOr(p.Second, 0), FractionToMs(p.Fraction), r))
    throw EConvertError("Invalid argument to date encode: \"" + value + "\"");
  // A value with a zone offset is taken to the target zone, like the values that PrepareValue
  // hands over.
  if (p.HasZone) {
    int64_t local = 0;
    ClockSeconds(IntOr(p.Year, 1900), IntOr(p.Month, 1), IntOr(p.Day, 1), hour, IntOr(p.Minute, 0),
                 IntOr(p.Second, 0), local);
    const int64_t utc = local - static_cast<int64_t>(p.ZoneMinutes) * 60;
    r += static_cast<double>(TargetWall(utc, value, TargetIsInstant) - local) / 86400.0;
  }
  return r;
}

// A zone offset is not dropped: the value's date and time are moved to UTC and its offset set
// to zero, keeping the layout, so that the kinds' own steps can strip a zero offset later.
void TDateFormatParser::ConvertZoneToUtc() {
  // True once the value's zone is the target's.
  auto convert = [this](std::string& value, const std::string& format) {
    auto it = FFormatPatterns.find(UpperCase(format));
    if (it == FFormatPatterns.end()) return false;
    // A value without a zone (one written plainly, or one ConvertZulu moved already) is taken as
    // written.
    if (!HasZoneSuffix(value)) return false;
    TDateParts p;
    if (!ReadDateParts(value, format, p) || !p.HasZone) return false;
    int64_t local = 0;
    if (!ClockSeconds(IntOr(p.Year, 1900), IntOr(p.Month, 1), IntOr(p.Day, 1), IntOr(p.Hour, 0),
                      IntOr(p.Minute, 0), IntOr(p.Second, 0), local))
      return false; // an impossible date stays as it is; the target reports it
    const int64_t wall = TargetWall(local - static_cast<int64_t>(p.ZoneMinutes) * 60, value, TargetIsInstant);
    if (wall == local) return true;
    const int idx = it->second;
    std::string subject = value;
    RegExMatch m = FDetector.Regex(idx).Match(subject);
    if (!m.matched) {
      subject = UpperCase(value);
      m = FDetector.Regex(idx).Match(subject);
      if (!m.matched) return false;
    }
    const TClock c = ClockOf(wall);
    const int y = static_cast<int>(c.Year), mo = c.Month, d = c.Day, h = c.Hour, mi = c.Minute, s = c.Second;
    const std::vector<std::string>& groups = FGroupPatterns[idx];
    bool hourSeen = false, minuteSeen = false;
    struct TEdit {
      std::size_t Offset, Length;
      std::string Text;
    };
    std::vector<TEdit> edits;
    for (std::size_t k = 0; k < groups.size() && k + 1 < m.groups.size(); ++k) {
      const auto& g = m.groups[k + 1];
      if (!g.found) continue;
      auto kit = FGroupKinds.find(groups[k]);
      const std::string kind = kit == FGroupKinds.end() ? std::string() : kit->second;
      const std::size_t w = g.text.size();
      if (kind == "YEAR_4_REG")
        edits.push_back({g.offset, w, Pad(y, 4)});
      else if (kind == "YEAR_2_REG" && !hourSeen)
        edits.push_back({g.offset, w, Pad(y % 100, 2)});
      else if (kind == "MONTH_D_REG" || kind == "MONTH_D_2_REG")
        edits.push_back({g.offset, w, Pad(mo, w)});
      else if (kind == "MONTH_W_REG")
        edits.push_back({g.offset, w, FLocaleTranslator.LocalMonthNames[mo - 1]});
      else if (kind == "DAY_REG" || kind == "DAY_2_REG")
        edits.push_back({g.offset, w, Pad(d, w)});
      else if (kind == "HOUR_REG") {
        edits.push_back({g.offset, w, Pad(hourSeen ? 0 : h, std::max<std::size_t>(w, hourSeen ? 2 : 1))});
        if (hourSeen && g.offset > 0 && subject[g.offset - 1] == '-') edits.push_back({g.offset - 1, 1, "+"});
        hourSeen = true;
      } else if (kind == "MINUTE_REG") {
        edits.push_back({g.offset, w, Pad(minuteSeen ? 0 : mi, w)});
        minuteSeen = true;
      } else if (kind == "SECOND_REG")
        edits.push_back({g.offset, w, Pad(s, w)});
    }
    std::sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.Offset > b.Offset; });
    for (const TEdit& e : edits)
      subject.replace(e.Offset, e.Length, e.Text);
    value = subject;
    return true;
  };
  if (IsIsoDate()) {
    const std::size_t b = platform::rtl::FindText(CurrentValue, "ISODate(\"");
    if (b == std::string::npos) return;
    const std::size_t start = b + 9;
    const std::size_t e = CurrentValue.find("\")", start);
    if (e == std::string::npos) return;
    std::string inner = CurrentValue.substr(start, e - start);
    // ISO texts carry a fraction of any length: the time is moved without it.
    RegExMatch m =
        RegEx::Cached(
            R"re(^(\d{4}-\d{1,2}-\d{1,2}T\d{1,2}:\d{1,2}:\d{1,2})(\.\d+)?([+-]\d{1,2}(?::?\d{2})?)$)re")
            .Match(inner);
    if (!m.matched) return;
    std::string moved = m[1] + m[3];
    ZoneSettled = convert(moved, "yyyy-mm-ddThh24:mi:ssTZR");
    const std::size_t zone = moved.find_first_of("+-", 11);
    if (zone == std::string::npos) return;
    inner = moved.substr(0, zone) + m[2] + moved.substr(zone);
    CurrentValue = CurrentValue.substr(0, start) + inner + CurrentValue.substr(e);
  } else if (Contains(GenericFormat, "TZR")) {
    ZoneSettled = convert(CurrentValue, GenericFormat);
  }
}

bool TDateFormatParser::ReadZoned(std::string_view value, TZonedParts& parts) {
  std::string_view v = value;
  while (!v.empty() && static_cast<unsigned char>(v.front()) < 33)
    v.remove_prefix(1);
  while (!v.empty() && static_cast<unsigned char>(v.back()) < 33)
    v.remove_suffix(1);
  if (v.size() < 14) return false; // 2023-6-5T1:20Z is the shortest
  std::string_view inner = v;
  const bool wrapped = v.size() > 11 && platform::rtl::SameText(v.substr(0, 9), "ISODate(\"") &&
                       v.substr(v.size() - 2) == "\")";
  if (wrapped) inner = v.substr(9, v.size() - 11);
  if (inner.empty()) return false;
  // A zone ends the text ("Z", "UTC", "GMT") or comes with a sign: a "+", or a "-" after the
  // time's first ":". A value with neither (nearly every date value, "2023-06-15T10:20:30" too)
  // names no zone, and no pattern is tried.
  const std::size_t colon = inner.find(':');
  bool sign = false;
  for (std::size_t i = 0; i < inner.size() && !sign; ++i)
    sign = inner[i] == '+' || (inner[i] == '-' && colon != std::string_view::npos && i > colon);
  if (!sign && !std::isalpha(static_cast<unsigned char>(inner.back()))) return false;
  {
    const RegExMatch m = RegEx::Cached(IsoZonedPattern).Match(inner);
    if (m.matched) {
      parts = TZonedParts{};
      parts.Year = m[1];
      parts.Month = m[2];
      parts.Day = m[3];
      parts.Hour = m[4];
      parts.Minute = m[5];
      parts.Second = m.groups[6].found ? m[6] : std::string();
      parts.Fraction = m.groups[7].found ? m[7] : std::string();
      if (m.groups[10].found) {
        const int h = IntOr(m[11], 0);
        const int mi = m.groups[12].found ? IntOr(m[12], 0) : 0;
        // Today's zones lie between -12:00 and +14:00.
        parts.ZoneInRange = h <= 14 && mi <= 59;
        parts.ZoneMinutes = (m[10] == "-" ? -1 : 1) * (h * 60 + mi);
      }
      return true;
    }
  }
  // The zoned layouts of the table that are no ISO spelling (mail and log headers) carry a signed
  // offset.
  if (wrapped || !sign) return false;
  const std::string format = FDetector.Detect(v);
  if (!Contains(format, "TZR")) return false;
  TDateParts p;
  if (!ReadDateParts(std::string(v), format, p) || !p.HasZone) return false;
  parts = TZonedParts{};
  parts.Year = p.Year;
  parts.Month = p.Month;
  parts.Day = p.Day;
  parts.Hour = p.Hour;
  parts.Minute = p.Minute;
  parts.Second = p.Second;
  parts.Fraction = p.Fraction;
  parts.ZoneMinutes = p.ZoneMinutes;
  parts.ZoneInRange = std::abs(p.ZoneMinutes) <= 14 * 60;
  return true;
}

bool TDateFormatParser::CarriesZone(std::string_view value) {
  TZonedParts parts;
  return ReadZoned(value, parts);
}

bool TDateFormatParser::ZonedToTarget(std::string_view value, std::string& out, bool instant, bool* inUtc,
                                      std::string_view noUtc) {
  TZonedParts z;
  if (!ReadZoned(value, z)) return false;
  const std::string shown = platform::rtl::Trim(std::string(value));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  // Every part must be a number: a month name that is none would otherwise read as January.
  const bool numbers = platform::rtl::TryStrToInt(z.Year, y) && platform::rtl::TryStrToInt(z.Month, mo) &&
                       platform::rtl::TryStrToInt(z.Day, d) && platform::rtl::TryStrToInt(z.Hour, h) &&
                       platform::rtl::TryStrToInt(z.Minute, mi) &&
                       (z.Second.empty() || platform::rtl::TryStrToInt(z.Second, sec));
  std::string fraction = z.Fraction.substr(0, std::min<std::size_t>(z.Fraction.size(), 6));
  int64_t local = 0;
  bool valid = numbers && ClockSeconds(y, mo, d, 0, 0, 0, local);
  // 24:00:00 is the end of the day, the next day's start.
  if (valid && h == 24 && mi == 0 && sec == 0 && fraction.find_first_not_of('0') == std::string::npos) {
    h = 0;
    local += 86400;
  }
  valid = valid && h <= 23 && mi <= 59 && sec <= 59;
  if (!valid) throw EConvertError("'" + shown + "' is not a valid date and time");
  if (!z.ZoneInRange) throw EConvertError("'" + shown + "' names no valid time zone offset");
  local += h * 3600 + mi * 60 + sec;
  const int64_t utc = local - static_cast<int64_t>(z.ZoneMinutes) * 60;
  bool unnamed = false;
  const int64_t wall = TargetWall(utc, shown, instant, inUtc ? &unnamed : nullptr, noUtc);
  // An instant no wall-clock time names lies where the server converts times, within the range
  // of a TIMESTAMP: a statement in UTC can store it as it is.
  if (unnamed) *inUtc = true;
  const TClock c = ClockOf(unnamed ? utc : wall);
  if (c.Year < 1 || c.Year > 9999)
    throw EConvertError("'" + shown + "' lies outside the years 1 to 9999 in the time zone of the load");
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(c.Year), c.Month, c.Day,
                c.Hour, c.Minute, c.Second);
  out.assign(buf);
  if (!fraction.empty()) out += "." + fraction;
  return true;
}

void TDateFormatParser::SetTargetZone(const std::shared_ptr<TSessionTimeZone>& zone) {
  TargetZone = zone && !zone->Fixed() ? zone : nullptr;
  TargetZoneMinutes = zone && zone->Fixed() ? zone->FixedMinutes() : 0;
}

int64_t TDateFormatParser::TargetWall(int64_t utc, std::string_view shown, bool instant, bool* unnamed,
                                      std::string_view noUtc) {
  if (!TargetZone) return utc + static_cast<int64_t>(TargetZoneMinutes) * 60;
  int64_t wall = 0;
  switch (TargetZone->WallClock(utc, instant, wall)) {
  case TSessionTimeZone::TWall::Known:
    return wall;
  case TSessionTimeZone::TWall::Unknown:
    throw EConvertError("'" + std::string(shown) +
                        "' lies outside the years in which the server converts times into the time zone of "
                        "the load (" +
                        TargetZone->Name() + "): its time there is not known, so it is not stored");
  case TSessionTimeZone::TWall::Unnamed:
    if (unnamed) {
      *unnamed = true;
      return wall;
    }
    break;
  }
  throw EConvertError(
      "'" + std::string(shown) + "' is " + TSessionTimeZone::SecondsText(wall) +
      " in the time zone of the load (" + TargetZone->Name() +
      "), which shows that time twice as its clock is turned back: the server would store "
      "it as the other of the two instants" +
      (noUtc.empty() ? std::string() : ", and a statement in UTC would " + std::string(noUtc)) +
      ", so the value is not stored");
}

void TDateFormatParser::ExcelSerialToText() {
  const std::string t = platform::rtl::Trim(CurrentValue);
  double s = 0;
  // Serial numbers are written with "." whatever the process's locale.
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), s);
  // A text that is no number is passed on as it is, so that the target names the real value
  // instead of storing a made-up zero day.
  if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(s)) return;
  const double minSerial = -static_cast<double>(DateDelta) + 1;
  if (s < minSerial || s > MaxDateTime)
    throw EConvertError("\"" + CurrentValue + "\" is not a valid date serial number");
  int y, mo, d, h, mi, sec, ms;
  DecodeDateTime(s, y, mo, d, h, mi, sec, ms);
  char buf[64];
  if (s >= 0 && s < 1)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, sec);
  else if (Contains(t, "."))
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, sec);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  CurrentValue = buf;
}

// --- conditions ---

bool TDateFormatParser::IsIsoDate() const {
  return Contains(GenericFormat, "ISODate");
}
bool TDateFormatParser::NeedsZoneStrip() const {
  return Contains(GenericFormat, "TZR") || IsIsoDate();
}
bool TDateFormatParser::HasDayName() const {
  return Contains(GenericFormat, "dy");
}
bool TDateFormatParser::HasFraction() const {
  return Contains(GenericFormat, "f") || IsIsoDate();
}
bool TDateFormatParser::NeedsAmPmTranslation() {
  const std::string key = UpperCase(GenericFormat);
  if (FAmPmFormats.count(key)) return true;
  if (Contains(GenericFormat, "AM") && FLocaleTranslator.ContainsAmPm(CurrentValue)) {
    FAmPmFormats.insert(key);
    return true;
  }
  return false;
}
bool TDateFormatParser::NeedsMonthTranslation() {
  const std::string key = UpperCase(GenericFormat);
  if (FMonthNameFormats.count(key)) return true;
  if (Contains(key, "MON") && FLocaleTranslator.ContainsMonthName(CurrentValue)) {
    FMonthNameFormats.insert(key);
    return true;
  }
  return false;
}

// --- cleaning steps ---

void TDateFormatParser::TranslateMonthNames() {
  if (NeedsMonthTranslation()) CurrentValue = FLocaleTranslator.MonthNamesToEnglish(CurrentValue);
}
void TDateFormatParser::MonthNamesToNumbers() {
  if (Contains(UpperCase(GenericFormat), "MON"))
    CurrentValue = FLocaleTranslator.MonthNamesToNumbers(CurrentValue);
}
void TDateFormatParser::TranslateAmPm() {
  if (NeedsAmPmTranslation()) CurrentValue = FLocaleTranslator.AmPmToEnglish(CurrentValue);
}
void TDateFormatParser::StripIsoDateWrapper() {
  if (!IsIsoDate()) return;
  // The mark is found in any letter case: the detector accepts isodate( as well.
  const std::size_t b = platform::rtl::FindText(CurrentValue, "ISODate(\"");
  if (b == std::string::npos) {
    CurrentValue.clear();
    return;
  }
  const std::size_t start = b + 9;
  const std::size_t e = CurrentValue.find("\")", start);
  CurrentValue = e == std::string::npos ? std::string() : CurrentValue.substr(start, e - start);
}
void TDateFormatParser::StripTimeZone() {
  if (!NeedsZoneStrip()) return;
  // Dropping a zone that is not the target's would store the value at another hour: such a
  // value fails instead (its layout is not the format's, or the format is none the zones of
  // which are read).
  auto refuse = [this] {
    throw EConvertError("the time zone of '" + CurrentValue + "' cannot be read by the date format \"" +
                        InputFormat + "\": the value is not stored, as it would be at another hour");
  };
  if (!ZoneStripped) {
    RegExMatch m = RegEx::Cached(ZonePattern).Match(CurrentValue);
    if (m.matched) {
      const std::size_t at = m.groups[0].offset;
      const int minutes = (at < CurrentValue.size() && CurrentValue[at] == '-' ? -1 : 1) *
                          (IntOr(m[1], 0) * 60 + (m.groups[2].found ? IntOr(m[2], 0) : 0));
      if (!ZoneSettled && (TargetZone || minutes != TargetZoneMinutes)) refuse();
      CurrentValue = platform::rtl::TrimRight(CurrentValue.substr(0, at));
    }
  }
  for (const char* word : {"GMT", "UTC"}) {
    const std::string w = word;
    if (CurrentValue.size() >= 3 && CurrentValue.compare(CurrentValue.size() - 3, 3, w) == 0) {
      if (!ZoneSettled && (TargetZone || TargetZoneMinutes != 0)) refuse();
      CurrentValue = CurrentValue.substr(0, CurrentValue.find(w));
    }
  }
}
void TDateFormatParser::StripDayName() {
  if (!HasDayName()) return;
  // A value whose comma was already taken away by the kind's rewriting is cut at its blank, not
  // emptied.
  const std::string sep = Contains(GenericFormat, "dy,") && Contains(CurrentValue, ",") ? "," : " ";
  CurrentValue = platform::rtl::Trim(StrAfter(CurrentValue, sep));
}
void TDateFormatParser::CutFraction() {
  if (!HasFraction()) return;
  RegExMatch m = RegEx::Cached(R"re(([\:|\.]\d{1,9})\s?[A|a|P|p]?[M|m]?$)re").Match(CurrentValue);
  if (m.matched) CurrentValue.erase(m.groups[0].offset);
}
void TDateFormatParser::ReplaceFirstT() {
  std::size_t p = CurrentValue.find('T');
  if (p != std::string::npos) CurrentValue[p] = ' ';
}
void TDateFormatParser::RemoveTrailingZ() {
  if (!CurrentValue.empty() && CurrentValue.back() == 'Z') CurrentValue.pop_back();
}

std::string DateFormatSpellingProblem(const std::string& format) {
  const std::string f = platform::rtl::Trim(format);
  const std::string upper = UpperCase(f);
  if (f.empty() || upper == "AUTO DETECT" || upper == "DETECT PER RECORD" || upper == "CANNOT DETECT" ||
      Contains(upper, "EXCEL") || Contains(upper, "ISODATE") || Contains(f, "ParamName"))
    return "";
  static const std::string_view Tokens[] = {"yyyy", "yy", "mon", "mm", "dy", "dd",  "hh24", "hh",
                                            "mi",   "ss", "f",   "AM", "PM", "TZR", "GMT",  "UTC"};
  // The length of the token at i, 0 for none.
  auto TokenAt = [&](size_t i) -> size_t {
    if (f[i] == '%') return i + 1 < f.size() ? 2 : 1;
    for (std::string_view t : Tokens)
      if (std::string_view(f).substr(i, t.size()) == t) return t.size();
    return 0;
  };
  std::vector<std::string> strays;
  size_t i = 0;
  while (i < f.size()) {
    if (const size_t n = TokenAt(i)) {
      i += n;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(f[i]))) {
      ++i;
      continue;
    }
    // Letters up to the next token or non-letter are text, not a token.
    size_t end = i + 1;
    while (end < f.size() && std::isalpha(static_cast<unsigned char>(f[end])) && TokenAt(end) == 0)
      ++end;
    if (end - i > 1) strays.push_back(f.substr(i, end - i));
    i = end;
  }
  if (strays.empty()) return "";
  std::string named;
  for (const auto& s : strays)
    named += (named.empty() ? "\"" : ", \"") + s + "\"";
  return "the date format \"" + f + "\" holds " + named +
         ", which would be taken as text and fail every row: write the format with yyyy, yy, mm, mon, "
         "dd, hh24, hh (12-hour), mi, ss, f (fractions) and AM in these letter cases (yyyy-mm-dd "
         "hh24:mi:ss), or as the server writes it (%Y-%m-%d %H:%i:%s)";
}
