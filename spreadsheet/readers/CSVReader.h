#pragma once
// The reader of delimited text files (semicolon-separated, double-quoted) into one worksheet.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format/FormatSettings.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/Worksheet.h"

enum CSVLineEnding : uint8_t { leSystem = 0, leCRLF, leCR, leLF };

// The reading side of the process-wide settings. Nothing changes them at run time: the
// defaults are the behaviour.
struct TsCSVParams {
  // Line breaks of written files only: a line break inside a quoted field is read as the file
  // holds it.
  CSVLineEnding LineEnding = leSystem;
  char Delimiter = ';';
  char QuoteChar = '"';
  std::string Encoding;          // empty: guessed from the first bytes of the file
  bool DetectContentType = true; // false: every field is stored as text
  std::string TrueText = "TRUE";
  std::string FalseText = "FALSE";
  TFormatSettings FormatSettings; // every field undefined; filled from the workbook's
  // While an import takes the rows as they are read and lets them go: the texts the workbook's
  // pool may gain before the texts of the rows let go leave it (small in tests, to see it done).
  size_t PoolTextsBeforeKeeping = size_t(1) << 19;
};

TsCSVParams& CSVParams();
// The text of a line break of a written file.
std::string CSVLineEndingText(CSVLineEnding ending);

class TsCSVReader : public TsCustomSpreadReader {
public:
  explicit TsCSVReader(TsBasicWorkbook* workbook);

  // The worksheet takes the file's name without folder and extension.
  void ReadFromFile(const std::string& fileName, const std::string& password, TsStreamParams params) override;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  // The lines joined with the list's line break, read as one stream.
  void ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams params) override;

  void ReadBlank(TStream&) override {}
  void ReadFormula(TStream&) override {}
  void ReadLabel(TStream&) override {}
  void ReadNumber(TStream&) override {}

  // Stores one field: nothing for an empty text, else a boolean, a recognised value or text.
  void ReadCellValue(int64_t row, int64_t col, std::string_view text) {
    ReadCellValue(row, col, text, nullptr);
  }
  // The same for each field of one line, the first at column 0.
  void ReadLineValues(int64_t row, std::span<const std::string_view> fields) {
    ReadLineValues(row, fields, nullptr);
  }

  // False sends every field through the general recognisers, even where a shortcut knows their
  // result, and every field of a line through the per-field checks (encoding, NUL bytes, extra
  // fields); both ways store the same cells (the tests hold them to that).
  bool Shortcuts = true;
  // Fields the shortcuts stored during the last read.
  int64_t ShortcutCount() const { return FShortcutCount; }

private:
  // Whether the plain-number shortcut gives the general recognisers' result in this workbook.
  void PrepareShortcuts();
  // After a line was handed to an import that lets rows go: the texts of the rows let go leave
  // the pool (see the definition).
  void KeepTextsOfHeldRows();
  size_t FKeepTextsAt = 0;
  // Fields longer than this are stored as they are read, not gathered with their line.
  static constexpr size_t HugeField = size_t(1) << 16;

  std::string FWorksheetName = "Sheet1";
  // While a file is read: its name, its stream and its state when the read began, to tell
  // whether it changed while it was read.
  std::string FFileName;
  TFileStream* FFile = nullptr;
  TFileState FFileBefore;
  TFormatSettings FFormatSettings;
  bool FSkippedCells = false;

  // A field that the recognisers stored as text, by the hash of the field (the pool's), its text
  // handle and the pool's copy of it (compared without a look-up of the handle; the pool keeps
  // its length). Four to a cache line.
  struct KnownText {
    uint32_t Hash = 0;
    uint32_t Id = 0; // 0: free
    const char* Text = nullptr;
  };
  static constexpr size_t KnownTextSlots = 1 << 16;
  // What the shortcuts make of a field, worked out before its cell exists. A line's fields are
  // all looked at before the first is stored: the repeated-text slot and the pool's slot of a
  // new text are then on their way from memory while the fields before it are stored (waiting
  // for them took a fifth of the read).
  struct TFieldLook {
    double Number = 0;
    uint32_t Hash = 0;
    uint8_t Plain = 0; // a TPlainField
  };
  void LookAt(std::string_view text, TFieldLook& look);
  // LookAt for every field of a line, into FLooks.
  void LookAtLine(std::span<const std::string_view> fields);
  // look: the field's LookAt, or nullptr to work it out here.
  void ReadCellValue(int64_t row, int64_t col, std::string_view text, const TFieldLook* look);
  // looks: the LookAt of each field, or nullptr.
  void ReadLineValues(int64_t row, std::span<const std::string_view> fields, const TFieldLook* looks);
  // Stores the fields at r, from column c on; the positions are valid.
  void StoreFields(uint32_t r, uint32_t c, std::span<const std::string_view> fields, const TFieldLook* looks);
  // Stores a non-empty field at a valid position. noRecords: the sheet has no row or column
  // records, so a cell's own format is its effective one.
  [[gnu::always_inline]] inline void StoreField(uint32_t r, uint32_t c, std::string_view text, bool noRecords,
                                                const TFieldLook* look);
  std::vector<TFieldLook> FLooks;     // the fields of the line being stored
  std::vector<KnownText> FKnownTexts; // one entry per slot: a newer text takes the slot over
  size_t FKnownStored = 0;
  static bool IsPlain(std::string_view text);
  void Remember(KnownText& slot, uint32_t hash, uint32_t id, const char* stored);
  void GrowKnownTexts();
  void WriteRecognised(TCell* cell, std::string_view text, KnownText* known, uint32_t hash);
  void KeepIfShownAlike(TCell* cell, std::string_view text, uint32_t format, KnownText* known, uint32_t hash);
  void WriteBool(TCell* cell, std::string_view text, bool value);
  TsSpelledValue Spell(std::string_view text, TsSpelling& spelling);
  TsSpelling FSpelling;      // used again from field to field
  std::string FOwned;        // the field for the recognisers, which take a string
  std::string FBoolShown[2]; // how false and true show, once seen in this read
  bool IsBool(std::string_view text, bool& value) const {
    // Most fields have the length of neither text: they are ruled out without a call. The texts
    // as the file spells them usually are known from the field's bytes in one or two loads, and
    // a number of their length from its first digit.
    const size_t n = text.size();
    if (n != FTrueText.size() && n != FFalseText.size()) return false;
    if (n <= 8) {
      const uint64_t key = ShortKey(text);
      if (n == FTrueText.size() && key == FTrueKey) {
        value = true;
        return true;
      }
      if (FExactFalse && n == FFalseText.size() && key == FFalseKey) {
        value = false;
        return true;
      }
    }
    // A digit is its own lower case in every locale.
    if (static_cast<unsigned char>(text[0] - '0') < 10 && text[0] != FTrueText[0] && text[0] != FFalseText[0])
      return false;
    return IsBoolText(text, value);
  }
  // The bytes of a text of one to eight bytes as a number that differs for each text of its length.
  static uint64_t ShortKey(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    if (n >= 4) {
      uint32_t a, b;
      __builtin_memcpy(&a, p, 4);
      __builtin_memcpy(&b, p + n - 4, 4);
      return a | uint64_t(b) << 32;
    }
    if (n == 0) return 0;
    return uint64_t(static_cast<unsigned char>(p[0])) | uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
           uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  uint64_t FTrueKey = 0, FFalseKey = 0; // ShortKey of the texts of up to eight bytes
  bool IsBoolText(std::string_view text, bool& value) const;
  bool FDetect = true; // the settings of this read, taken once
  std::string FTrueText, FFalseText;
  bool FExactFalse = true; // the false text differs from the true text in more than case
  bool FNumberShortcut = false;
  char FShownDecimal = '.'; // the separator a number shows with
  bool FYearFirst = false;  // the short date format of this read starts with the year
  int64_t FShortcutCount = 0;
};

extern int32_t sfidCSV;
void RegisterCSVFormat();
