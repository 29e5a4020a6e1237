#pragma once
// The object through which an import understands date and time texts for one kind of target
// database: the generic format of a value or of a sample column, the translation of a generic
// format into the target's own date-format notation, the rewriting of a value before the
// target's string-to-date function receives it, and the list of formats the mapping grids
// offer. This base knows no database: its translation keeps formats as they are and its value
// hooks do nothing; one subclass per database kind fills them in.
//
// A parser is used by one thread at a time: the value in work is kept in fields.
#include "platform/db/FieldType.h"
#include "platform/format/DateTime.h"
#include "platform/format/FormatSettings.h"
#include "session/SampleRows.h"
#include "source/DateFormatDetector.h"
#include "source/DateLocaleTranslator.h"
#include "source/SessionTimeZone.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TDateFormatParser {
public:
  static constexpr const char* AutoDetect = "Auto Detect";
  static constexpr const char* DetectPerRecord = "detect per record";
  static constexpr const char* ColumnCannotDetect = "CANNOT DETECT";

  explicit TDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  virtual ~TDateFormatParser();
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  // --- what a database kind overrides ---
  // Fills SpecialFormats: generic formats whose values need NormalizeValue.
  virtual void InitSpecialFormats() {}
  // True when CleanValue leaves every value of the generic format unchanged that is made of
  // ASCII digits, blanks and the separators - / : . , alone (PlainValueKept decides per value).
  // Such values then skip the rewriting steps, which cost far more than the value itself.
  virtual bool KeepsPlainValues(const std::string& /*genericFormat*/) const { return false; }
  // For a format that KeepsPlainValues: whether CleanValue keeps this plain value as it is.
  virtual bool PlainValueKept(std::string_view /*value*/) const { return true; }
  // Rewrites CurrentValue of a special format (GenericFormat) before CleanValue.
  virtual void NormalizeValue() {}
  // The kind's value-cleaning steps, on CurrentValue.
  virtual void CleanValue() {}
  // A generic format in the kind's notation.
  virtual std::string TranslateFormat(const std::string& format) const { return format; }
  // The database format of one value: the translation of its generic format, DefaultDBFormat
  // when none is found.
  virtual std::string DetectDBFormat(const std::string& value);
  // The format text that goes into the kind's string-to-date expression for a column format.
  virtual std::string GetDBFormat(const std::string& format, TFieldType fieldType = ftDateTime);

  // TranslateFormat("yyyy-mm-dd hh24:mi:ss").
  std::string DefaultDBFormat() const;
  void ClearFormatCaches();
  // The generic format of one value ("Cannot Detect" when nothing matches).
  std::string DetectFormat(const std::string& value);
  // The database format of a sample column; DefaultDBFormat when nothing usable is found. Empty
  // and "N/A" values are skipped. The format that fits every sample wins; when several do, the
  // one the last sample names (or, if it fits not all, the first in table order) and a warning
  // names the column and the formats; a sample that fits no format of the choice is warned
  // about. ColumnName only serves the warnings.
  std::string DetectColumnDBFormat(const TSampleRows& rows, int column, const std::string& columnName = "");
  // The generic format of a sample column, "CANNOT DETECT" without a usable row, "Cannot
  // Detect" when its values are no dates. Empty values are skipped, "N/A" is not.
  std::string DetectColumnFormat(const TSampleRows& rows, int column, const std::string& columnName = "");
  // The text to bind to the target's string-to-date expression for a value of a column whose
  // date format is Format (a database format from FormatList, a generic format, a format the
  // user typed, or "detect per record"). Never rejects a value: one that does not fit is
  // passed on and the target reports it.
  std::string PrepareValue(const std::string& value, const std::string& format);
  // True when PrepareValue gives the value back as it is: a caller binding many values then
  // binds the value itself, without the copies a preparation makes.
  bool KeepsValue(const std::string& value, const std::string& format);
  // A date-time from a value by one of the detector's generic formats; a value that does not
  // fit gives 1900-01-01 00:00:00. Raises EConvertError for an unknown format or an impossible
  // date or time.
  TDateTime StrToDateTimeByFormat(const std::string& value, const std::string& format);
  // A format that names ISODate (any case) becomes "yyyy-mm-ddThh24:mi:ss.fffTZR"; the result
  // is translated.
  std::string ExpandIsoDateAlias(const std::string& format) const;
  bool IsSpecialFormat(const std::string& format) const;
  // True when the value holds ASCII digits, blanks and the separators - / : . , alone.
  static bool IsPlainDateText(std::string_view value);
  // True when the value ends in a zone offset: a sign, a blank or "GMT" before its hour ("+02:00",
  // " -0100", "GMT+2"); the seconds of "10:20:30" are no offset.
  static bool HasZoneSuffix(std::string_view value);
  // Rewrites CurrentValue, a spreadsheet serial number ("." as decimal separator whatever the
  // locale), as "hh:nn:ss" (below 1), "yyyy-mm-dd hh:nn:ss" (with a fraction) or "yyyy-mm-dd".
  void ExcelSerialToText();

  // Whether a value names its own time zone: an ISO or SQL date-time (a "T" or blanks between
  // date and time, a fraction of any length or none) that ends in "Z", "UTC", "GMT" or an
  // offset ("+02:00", "-0500", "+02"), also inside ISODate("..."), or a value of a zoned layout
  // of the detector's table ("Tue, 31 Jan 2020 10:20:30 +0100").
  bool CarriesZone(std::string_view value);
  // A value that names its own time zone, read by its own layout whatever a column's format
  // says and moved to the target zone at its own instant: Out gets "YYYY-MM-DD HH:MM:SS" and
  // the fraction's digits (six at most). False, Out untouched, for a value without a zone.
  // Raises EConvertError for a zoned value that names no real date and time or no real zone, or
  // whose time in the target zone is not known, or (Instant: the value goes to a column that
  // holds instants, a TIMESTAMP) whose instant no wall-clock time of the target zone names:
  // such a value is never stored at another hour. With InUtc, the caller can store such an
  // instant by a statement that runs in UTC: Out gets it in UTC and *InUtc is set. Without it,
  // NoUtc, when given, says for the message what such a statement would do wrong ("give column
  // made its DEFAULT now() in UTC").
  bool ZonedToTarget(std::string_view value, std::string& out, bool instant = false, bool* inUtc = nullptr,
                     std::string_view noUtc = {});

  // "Auto Detect", then every database format once, in the detector's table order.
  const std::vector<std::string>& FormatList() const { return FFormatList; }
  // The generic format a database format stands for; empty when it is none.
  std::string GenericFormatOf(const std::string& dbFormat) const;
  const TDateFormatDetector& Detector() const { return FDetector; }
  const TDateLocaleTranslator& LocaleTranslator() const { return FLocaleTranslator; }

  // Warnings of the column detections since the last ClearWarnings (also sent to the "Global"
  // log).
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  void ClearWarnings() { FWarnings.clear(); }

  // The time zone that values with a zone are converted to (the load connection's session
  // zone); values without a zone are taken as written. A zone with rules (TargetZone) gives each
  // value the offset it has at that value's instant; without one, every value is moved by the
  // fixed offset TargetZoneMinutes, in minutes east of UTC.
  int TargetZoneMinutes = 0;
  std::shared_ptr<TSessionTimeZone> TargetZone;
  // The session's zone as the target: a fixed one as TargetZoneMinutes, one with rules as
  // TargetZone.
  void SetTargetZone(const std::shared_ptr<TSessionTimeZone>& zone);
  // Set by the caller before PrepareValue: the value goes to a column that holds instants (a
  // TIMESTAMP), which a zoned value reaches only where the target zone names its instant.
  bool TargetIsInstant = false;

  // The value in work (set by PrepareValue; the hooks read and rewrite it).
  std::string InputFormat;
  std::string GenericFormat;
  std::string CurrentValue;

protected:
  struct TDeferInit {};
  // For subclasses: builds the lists without the kind's translations; the final class's
  // constructor calls Initialize so that its own overrides fill the maps.
  TDateFormatParser(TDeferInit, const TFormatSettings& settings);
  void Initialize();

  void AddSpecialFormat(const std::string& format);

  // Value-cleaning steps that the kinds call in their own order; each reads GenericFormat and
  // rewrites CurrentValue.
  void TranslateMonthNames();
  void MonthNamesToNumbers();
  void TranslateAmPm();
  void StripIsoDateWrapper();
  void StripTimeZone();
  void StripDayName();
  void CutFraction();
  void ReplaceFirstT();
  void RemoveTrailingZ();

  bool IsIsoDate() const;
  bool NeedsZoneStrip() const;
  bool HasDayName() const;
  bool HasFraction() const;
  bool NeedsAmPmTranslation();
  bool NeedsMonthTranslation();

  // Set by a NormalizeValue that has already removed the zone, so that StripTimeZone does not
  // take fraction digits for an offset.
  bool ZoneStripped = false;
  // Set once the value's zone offset is the target's (moved there, or written so): only then
  // may StripTimeZone drop it.
  bool ZoneSettled = false;

  // The parts of a value read by the pattern of a generic format (StrToDateTimeByFormat's
  // reading); false when the value does not fit.
  struct TDateParts {
    std::string Year, Month, Day, Hour, Minute, Second, Fraction;
    // Zone offset in minutes east of UTC, when the value carries one.
    bool HasZone = false;
    int ZoneMinutes = 0;
  };
  bool ReadDateParts(const std::string& value, const std::string& format, TDateParts& parts);

  std::vector<std::string> SpecialFormats;

private:
  void Build();
  std::string ChooseColumnFormat(const std::vector<std::string>& values, const std::string& columnName,
                                 bool translate);
  // The table index of a zone format ("...TZR") that every value fits, or fits as its "...Z" or
  // zone-less spelling; -1 when there is none. A column that mixes "Z", offsets and plain
  // values of one layout is read by it: each value is moved by its own zone.
  int ZoneFamilyFormat(const std::vector<std::string>& values) const;
  void Warn(const std::string& text);
  void NormalizeIsoLetters();
  void ConvertZoneToUtc();
  // The parts of a value that names its own zone (see CarriesZone), the zone in minutes east
  // of UTC; false for a value without one.
  struct TZonedParts {
    std::string Year, Month, Day, Hour, Minute, Second, Fraction;
    int ZoneMinutes = 0;
    bool ZoneInRange = true;
  };
  bool ReadZoned(std::string_view value, TZonedParts& parts);
  // The wall-clock time in the target zone of the instant Utc (seconds since 1970-01-01 00:00
  // UTC), in seconds on that zone's clock. Raises EConvertError naming Shown (the value as the
  // file holds it) where the zone's time is not known, and (Instant) where no wall-clock time
  // names the instant, unless Unnamed is given: then *Unnamed is set instead. NoUtc as in
  // ZonedToTarget.
  int64_t TargetWall(int64_t utc, std::string_view shown, bool instant, bool* unnamed = nullptr,
                     std::string_view noUtc = {});
  // An ISO date-time ending in "Z" moved to the target zone; the "Z" is dropped unless the
  // format itself ends with it.
  void ConvertZulu();

  // What PrepareValue needs of an input format, worked out once per format: its generic format,
  // and whether its plain values pass unchanged.
  struct TFormatPlan {
    bool PerRecord = false; // "detect per record": the generic format is each value's own
    bool PlainKept = false;
    std::string Generic;
  };
  const TFormatPlan& PlanOf(const std::string& format);
  std::unordered_map<std::string, TFormatPlan> FPlans; // by input format

  TDateFormatDetector FDetector;
  TDateLocaleTranslator FLocaleTranslator;
  std::unordered_map<std::string, std::string> FGroupKinds;        // part pattern -> kind name
  std::unordered_map<std::string, int> FFormatPatterns;            // upper-cased generic format -> index
  std::vector<std::string> FDBFormatKeys;                          // database formats in first-seen order
  std::unordered_map<std::string, std::string> FDBFormatMap;       // database format -> generic format
  std::unordered_set<std::string> FSpecialSet;                     // upper-cased special formats
  std::unordered_set<std::string> FMonthNameFormats, FAmPmFormats; // upper-cased caches
  std::vector<std::vector<std::string>> FGroupPatterns;            // per table row, its groups in order
  // Per table row of a zone format ("...TZR"), the rows of the same layout ending in "Z" and
  // without a zone (-1 where the table has none); -1 for the other rows.
  std::vector<int> FZuluVariant, FZoneFree;
  std::vector<std::string> FFormatList;
  std::vector<std::string> FWarnings;
};

// Why a column's date format, as a session or the mapping grid gives it, would not be read as
// meant; empty when it is fine. The notation is the generic one (yyyy, yy, mm, mon, dd, dy,
// hh24, hh, mi, ss, f..., AM, TZR, in these letter cases) or the target's own (%Y-%m-%d), or one
// of the words "auto detect", "detect per record", "Excel Date", "Excel DateTime", "Excel Time",
// "ISODate". A run of letters that is none of these ("YYYY", "nn" for minutes) would be taken
// literally and fail every row: it is named instead. Single letters (the "T" of an ISO date
// time) are literal text.
std::string DateFormatSpellingProblem(const std::string& format);
