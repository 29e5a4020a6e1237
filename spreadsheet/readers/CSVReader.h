#pragma once
// The reader of delimited text files (semicolon-separated, double-quoted) into one worksheet.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format/FormatSettings.h"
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
  void WriteRecognised(TCell* cell, std::string_view text, KnownText* known, uint32_t hash);
  void KeepIfShownAlike(TCell* cell, std::string_view text, uint32_t format, KnownText* known, uint32_t hash);
  void WriteBool(TCell* cell, std::string_view text, bool value);
  TsSpelledValue Spell(std::string_view text, TsSpelling& spelling);
  TsSpelling FSpelling;      // used again from field to field
  std::string FOwned;        // the field for the recognisers, which take a string
  std::string FBoolShown[2]; // how false and true show, once seen in this read
  bool IsBool(std::string_view text, bool& value) const {
    // Most fields have the length of neither text: they are ruled out without a call.
    return (text.size() == FTrueText.size() || text.size() == FFalseText.size()) && IsBoolText(text, value);
  }
  bool IsBoolText(std::string_view text, bool& value) const;
  bool FDetect = true; // the settings of this read, taken once
  std::string FTrueText, FFalseText;
  bool FExactFalse = true; // the false text differs from the true text in more than case
  bool FNumberShortcut = false;
  char FShownDecimal = '.'; // the separator a number shows with
  int64_t FShortcutCount = 0;
};

extern int32_t sfidCSV;
void RegisterCSVFormat();
