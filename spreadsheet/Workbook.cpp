/*
 * Implements the workbook's sheet list and its shared tables: fonts, cell formats, number formats
 * and embedded objects, plus unit conversion. Sheet names are looked up through a lazily built
 * hash of case-folded names (FSheetByFoldedName, with FNamesIndexed counting the sheets already in
 * it). ForgetSheetNames empties that hash and the per-name unique-number memory, and a rename or
 * removal calls it. AddWorksheet validates or uniquifies the name through that look-up, appends
 * the sheet, names it under raised locks, then notifies and makes the first sheet active. The
 * constructor must run SetDefaultFont before InitFonts, because InitFonts copies font 0's name and
 * size.
 */
#include "spreadsheet/Workbook.h"

#include <cstdio>
#include <locale>
#include <string_view>

#include "platform/rtl/StrUtils.h"
#include "spreadsheet/Images.h"
#include "spreadsheet/SheetLookup.h"
#include "spreadsheet/Worksheet.h"

namespace {
// Lower-cases a UTF-8 text code point by code point with the C.UTF-8 rules, so that sheet names
// compare without regard to case beyond ASCII (Ä = ä, Ж = ж).
std::u32string FoldCase(const std::string& s) {
  // Built once on first use; when the C.UTF-8 locale cannot be constructed, the classic locale is
  // used instead.
  static const std::locale loc = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  const auto& ct = std::use_facet<std::ctype<wchar_t>>(loc);
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    // The lead byte gives the sequence length and its payload bits. For example, "Ä" is C3 84: C3
    // >> 5 is 6, so cp starts at 0x03, and the continuation byte makes (3 << 6) | 0x04 = 0xC4.
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      n = 4;
    } else {
      // Only the offending byte is consumed, so the bytes after it are decoded on their own.
      out.push_back(0xDC00 + c); // a stray byte stands for itself
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text is handled like a stray lead byte.
    if (i + n > s.size()) {
      out.push_back(0xDC00 + c);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      // Every continuation byte must have the form 10xxxxxx; otherwise only the lead byte is
      // consumed.
      if ((cc >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xDC00 + c);
      ++i;
      continue;
    }
    // Folding goes through the locale's wide-character ctype facet, one code point at a time.
    out.push_back(static_cast<char32_t>(ct.tolower(static_cast<wchar_t>(cp))));
    i += n;
  }
  return out;
}

} // namespace

TFormatSettings InitUTF8FormatSettings() {
  return DefaultFormatSettings();
}

// ---- TsBasicWorkbook --------------------------------------------------------------------------

TsBasicWorkbook::TsBasicWorkbook() : FormatSettings(InitUTF8FormatSettings()) {}

TsBasicWorkbook::~TsBasicWorkbook() = default;

// Formats in two passes. The first vsnprintf only measures, and it uses up ap, so the second pass
// writes from the copy ap2. The buffer gets one extra byte for the terminator, which is then
// trimmed. When the result is zero or negative, an empty message is logged.
void TsBasicWorkbook::AddErrorMsgFmt(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string s;
  if (n > 0) {
    s.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(s.data(), s.size(), format, ap2);
    s.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  AddErrorMsg(s);
}

// ---- TsWorkbook: construction ------------------------------------------------------------------

TsWorkbook::TsWorkbook() {
  // On the still-empty list this adds font 0, whose name and size InitFonts then keeps. The
  // default cell format becomes item 0, which GetPointerToCellFormat falls back to.
  SetDefaultFont("Arial", 10);
  InitFonts();
  NumFormatList = std::make_unique<TsNumFormatList>(FormatSettings, true);
  AddCellFormat(TsCellFormat());
}

TsWorkbook::~TsWorkbook() {
  // Notifications are off while the sheets go, so OnRemoveWorksheet does not fire for a workbook
  // being destroyed.
  DisableNotifications();
  RemoveAllWorksheets();
  EnableNotifications();
  RemoveAllEmbeddedObj();
}

// ---- sheets ------------------------------------------------------------------------------------

TsWorksheet* TsWorkbook::GetWorksheetByIndex(int index) const {
  if (index < 0 || index >= GetWorksheetCount()) return nullptr;
  return Worksheets[static_cast<size_t>(index)].get();
}

// Names are looked up in a hash of their folded forms: comparing each new name with every
// earlier one made a file of many tables take quadratic time. Sheets added since the last
// look-up are indexed on the way; a rename or a removal starts the index afresh.
TsWorksheet* TsWorkbook::GetWorksheetByName(const std::string& name) const {
  // More sheets counted as indexed than exist means sheets were removed without a reset, so the
  // index is rebuilt.
  if (FNamesIndexed > Worksheets.size()) ForgetSheetNames();
  for (; FNamesIndexed < Worksheets.size(); ++FNamesIndexed)
    FSheetByFoldedName.emplace(FoldCase(Worksheets[FNamesIndexed]->Name), FNamesIndexed);
  std::u32string key = FoldCase(name);
  auto it = FSheetByFoldedName.find(key);
  if (it == FSheetByFoldedName.end()) return nullptr;
  // emplace keeps the first sheet for a folded name, so a later duplicate never replaces it. The
  // hit is checked against the sheet's current name in case the list changed without a reset.
  TsWorksheet* ws = it->second < Worksheets.size() ? Worksheets[it->second].get() : nullptr;
  if (ws && FoldCase(ws->Name) == key) return ws;
  // The list was changed behind the index's back: look again from scratch.
  ForgetSheetNames();
  // The second pass reindexes every current name, so any hit it finds matches, and the recursion
  // ends there.
  return GetWorksheetByName(name);
}

// Compares names ignoring ASCII case only, unlike GetWorksheetByName.
bool TsWorkbook::SheetWanted(const std::string& name) const {
  if (OnlySheet.empty()) return true;
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
      if (x != y) return false;
    }
    return true;
  };
  for (const std::string& candidate : SheetNameCandidates(OnlySheet))
    if (same(name, candidate)) return true;
  return false;
}

void TsWorkbook::ForgetSheetNames() const {
  FSheetByFoldedName.clear();
  FNextUniqueNumber.clear();
  FNamesIndexed = 0;
}

void TsWorkbook::SheetRenamed(const TsWorksheet* sheet) {
  // A sheet being added is named after it joined the list, before it was indexed.
  if (FNamesIndexed < Worksheets.size() && Worksheets.back().get() == sheet &&
      FNamesIndexed == Worksheets.size() - 1)
    return;
  // Any other rename may have changed an indexed name, so everything is forgotten.
  ForgetSheetNames();
}

int TsWorkbook::GetWorksheetIndex(const TsWorksheet* sheet) const {
  for (size_t i = 0; i < Worksheets.size(); ++i)
    if (Worksheets[i].get() == sheet) return static_cast<int>(i);
  return -1;
}

int TsWorkbook::GetWorksheetIndex(const std::string& name) const {
  for (size_t i = 0; i < Worksheets.size(); ++i)
    if (platform::rtl::SameText(Worksheets[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

// name is replaced only when a unique variant is found. Example: with "Data" and "Data1" taken,
// the loop tries 1, then 2, sets name to "Data2" and remembers 2 for the folded "data". While
// FNamesAsWritten is set, the character check is skipped.
bool TsWorkbook::ValidWorksheetName(std::string& name, bool makeUnique) const {
  if (name.empty()) return false;
  if (!FNamesAsWritten)
    for (char c : name)
      if (c == '*' || c == '/' || c == ':' || c == '?' || c == '[' || c == '\\' || c == ']') return false;
  if (!GetWorksheetByName(name)) return true;
  if (!makeUnique) return false;
  // The numbers below the one remembered for this name were taken when it was found; names
  // only come free by a rename or removal, which forgets the remembered numbers.
  std::u32string key = FoldCase(name);
  auto known = FNextUniqueNumber.find(key);
  for (uint64_t n = known == FNextUniqueNumber.end() ? 1 : known->second;; ++n) {
    std::string candidate = name + std::to_string(n);
    if (!GetWorksheetByName(candidate)) {
      FNextUniqueNumber[key] = n;
      name = candidate;
      return true;
    }
  }
}

TsWorksheet* TsWorkbook::AddWorksheetAsNamed(const std::string& name) {
  std::string n = name;
  if (n.empty()) {
    // An unnamed sheet becomes "Sheet" plus its 1-based position, made unique; for example, the
    // third sheet is tried as "Sheet3".
    n = "Sheet" + std::to_string(Worksheets.size() + 1);
    ValidWorksheetName(n, true);
    NoteLog.push_back("Warning: Sheet " + std::to_string(Worksheets.size() + 1) +
                      " of the workbook has no name: it is read as \"" + n + "\"");
  }
  FNamesAsWritten = true;
  // Clears FNamesAsWritten on every exit, including a throw from AddWorksheet.
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{FNamesAsWritten};
  return AddWorksheet(n, true);
}

TsWorksheet* TsWorkbook::AddWorksheet(const std::string& name, bool makeUnique) {
  // Without makeUnique, a taken name is reported as a duplicate rather than as an invalid name.
  if (!makeUnique && GetWorksheetByName(name))
    throw ESpreadsheet(platform::rtl::Format1("Duplicate worksheet \"%s\".", name));
  std::string n = name;
  if (!ValidWorksheetName(n, makeUnique))
    throw ESpreadsheet(platform::rtl::Format1("\"%s\" is not a valid worksheet name.", n));
  auto owned = std::make_unique<TsWorksheet>();
  TsWorksheet* ws = owned.get();
  // The sheet joins the list before it is named, which is the case SheetRenamed recognises and
  // leaves the index alone for.
  Worksheets.push_back(std::move(owned));
  ws->Workbook = this;
  ws->ActiveCellRow = 0;
  ws->ActiveCellCol = 0;
  // Both counters are raised only while SetName runs, and they are lowered again on either path,
  // so a throw from SetName leaves them as they were.
  ++NotificationLock;
  ++RenameLock;
  try {
    ws->SetName(n);
  } catch (...) {
    --NotificationLock;
    --RenameLock;
    throw;
  }
  --NotificationLock;
  --RenameLock;
  if (NotificationsEnabled() && OnAddWorksheet) OnAddWorksheet(this, ws);
  // The first sheet added becomes the active one.
  if (!ActiveWorksheet) SelectSheet(ws);
  return ws;
}

void TsWorkbook::SelectSheet(TsWorksheet* sheet) {
  // A null sheet clears the selection; any other sheet must be in this workbook.
  if (sheet && GetWorksheetIndex(sheet) < 0)
    throw ESpreadsheet("[TsWorkbook.SelectSheet] Worksheet does not belong to the workbook");
  ActiveWorksheet = sheet;
  // ReadingFlag is 1 during a read, which keeps OnSelectWorksheet quiet.
  if (ReadingFlag != 1 && OnSelectWorksheet) OnSelectWorksheet(this, sheet);
}

void TsWorkbook::RemoveAllWorksheets() {
  ActiveWorksheet = nullptr;
  Worksheets.clear();
  ForgetSheetNames();
  // Nothing refers to the texts or the budget any more: start both afresh for the next read.
  StringPool.Clear();
  CellBudget = DefaultCellBudget;
  // -1 is passed as the index because every sheet went at once.
  if (NotificationsEnabled() && OnRemoveWorksheet) OnRemoveWorksheet(this, -1);
}

void TsWorkbook::ChangedWorksheet(TsWorksheet* sheet) {
  if (ReadingFlag != 1 && NotificationsEnabled() && OnChangeWorksheet) OnChangeWorksheet(this, sheet);
}

bool TsWorkbook::TakeCellBudget(uint64_t count) {
  // Example: with 10 left, taking 4 leaves 6; asking for 7 then fails and 6 remain.
  if (count > CellBudget) return false;
  CellBudget -= count;
  return true;
}

// ---- cell formats ------------------------------------------------------------------------------

const TsCellFormat* TsWorkbook::GetPointerToCellFormat(int index) const {
  const TsCellFormatList& list = CellFormatList;
  // The list is only empty after RemoveAllCellFormats(false), because the constructor adds item 0.
  if (list.Count() == 0) throw Exception("[TsWorkbook.GetPointerToCellFormat]: No format items.");
  if (index < 0 || index >= list.Count()) index = 0;
  return list.Items(index);
}

void TsWorkbook::RemoveAllCellFormats(bool keepDefault) {
  if (!keepDefault) {
    CellFormatList.Clear();
    return;
  }
  // Deleting from the back keeps the indices still to be visited valid and stops before item 0.
  for (int i = CellFormatList.Count() - 1; i >= 1; --i)
    CellFormatList.Delete(i);
}

// ---- fonts -------------------------------------------------------------------------------------

int TsWorkbook::AddFont(const std::string& name, float size, TsFontStyles style, TsColor color,
                        TsFontPosition position) {
  return AddFont(std::make_unique<TsFont>(name, size, style, color, position));
}

int TsWorkbook::AddFont(std::unique_ptr<TsFont> font) {
  FontList.push_back(std::move(font));
  return GetFontCount() - 1;
}

int TsWorkbook::FindFont(const std::string& name, float size, TsFontStyles style, TsColor color,
                         TsFontPosition position) const {
  return FindFontInList(FontList, name, size, style, color, position);
}

int TsWorkbook::FindOrAddFont(const std::string& name, float size, TsFontStyles style, TsColor color,
                              TsFontPosition position) {
  int index = FindFont(name, size, style, color, position);
  return index >= 0 ? index : AddFont(name, size, style, color, position);
}

void TsWorkbook::ReplaceFont(int index, const std::string& name, float size, TsFontStyles style,
                             TsColor color, TsFontPosition position) {
  // The unsigned cast rejects negative indices in the same compare, since -1 becomes 4294967295.
  // Only built-in fonts can be replaced.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(BuiltinFontCount)) return;
  if (index >= GetFontCount()) return;
  TsFont* f = FontList[static_cast<size_t>(index)].get();
  f->FontName = name;
  f->Size = size;
  f->Style = style;
  f->Color = color;
  f->Position = position;
}

void TsWorkbook::SetDefaultFont(const std::string& name, float size) {
  // On an empty list, only font 0 is created; otherwise the name and size of existing built-in
  // fonts are updated.
  if (FontList.empty()) {
    AddFont(name, size, 0, 0, fpNormal);
    return;
  }
  for (int i = 0; i < BuiltinFontCount && i < GetFontCount(); ++i) {
    if (i == 4) continue;
    FontList[static_cast<size_t>(i)]->FontName = name;
    FontList[static_cast<size_t>(i)]->Size = size;
  }
}

TsFont* TsWorkbook::GetFont(int index) const {
  if (index < 0 || index >= GetFontCount()) return nullptr;
  return FontList[static_cast<size_t>(index)].get();
}

// Font 0's name and size survive the reset. Starting from an empty list, the result is four
// built-in fonts: the default, then underline, bold and italic. BuiltinFontCount records that
// count.
void TsWorkbook::InitFonts() {
  std::string name = "Arial";
  float size = 10;
  if (TsFont* f0 = GetFont(0)) {
    name = f0->FontName;
    size = f0->Size;
  }
  RemoveAllFonts();
  SetDefaultFont(name, size);
  AddFont(name, size, fssUnderline, 0xFF0000, fpNormal);
  AddFont(name, size, fssBold, 0, fpNormal);
  AddFont(name, size, fssItalic, 0, fpNormal);
  BuiltinFontCount = GetFontCount();
}

void TsWorkbook::RemoveAllFonts() {
  while (!FontList.empty())
    FontList.pop_back();
  BuiltinFontCount = 0;
}

// ---- number formats ----------------------------------------------------------------------------

int TsWorkbook::AddNumberFormat(const std::string& formatString) {
  if (formatString.empty()) return -1;
  int count = NumFormatList->Count();
  auto it = NumFormatIndexByText.find(formatString);
  if (it != NumFormatIndexByText.end()) {
    // A remembered index at or past the list's current count means the list shrank, so the whole
    // cache is dropped.
    if (it->second < count) return it->second;
    NumFormatIndexByText.clear(); // the list was cut back behind our back
  }
  // The list parses the text and answers the first equal entry; the same text always parses to
  // the same sections, so remembering its answer per text gives the same index next time.
  int index = NumFormatList->AddFormat(formatString);
  NumFormatIndexByText.emplace(formatString, index);
  return index;
}

TsNumFormatParams* TsWorkbook::GetNumberFormat(int index) const {
  if (index < 0 || index >= NumFormatList->Count()) return nullptr;
  return NumFormatList->Items(index);
}

void TsWorkbook::RemoveAllNumberFormats() {
  NumFormatList->Clear();
  NumFormatIndexByText.clear();
}

// ---- units -------------------------------------------------------------------------------------

double TsWorkbook::ConvertUnits(double value, TsSizeUnits fromUnits, TsSizeUnits toUnits) const {
  // Conversion goes through millimetres. Characters and lines scale with the default font size d,
  // which is 10 when there is no font 0. Example: 10 chars at d = 10 give 10 * 10 * 0.5484375 *
  // 25.4 / 72 ≈ 19.35 mm. Lines add 0.3 on the way in and subtract it on the way out, so the two
  // directions are inverses.
  if (fromUnits == toUnits) return value;
  const TsFont* f0 = GetDefaultFont();
  double d = f0 ? f0->Size : 10.0;
  double mm;
  switch (fromUnits) {
  case suChars:
    mm = value * d * 0.5484375 * 25.4 / 72;
    break;
  case suLines:
    mm = (value + 0.3) * d * 25.4 / 72;
    break;
  case suMillimeters:
    mm = value;
    break;
  case suCentimeters:
    mm = value * 10;
    break;
  case suPoints:
    mm = value * 25.4 / 72;
    break;
  case suInches:
    mm = value * 25.4;
    break;
  default:
    throw ESpreadsheet("Unit not supported.");
  }
  switch (toUnits) {
  case suChars:
    return (mm * 72 / 25.4) / (d * 0.5484375);
  case suLines:
    return (mm * 72 / 25.4) / d - 0.3;
  case suMillimeters:
    return mm;
  case suCentimeters:
    return mm * 0.1;
  case suPoints:
    return mm * 72 / 25.4;
  case suInches:
    return mm / 25.4;
  default:
    throw ESpreadsheet("Unit not supported.");
  }
}

// ---- embedded objects --------------------------------------------------------------------------

int TsWorkbook::AddEmbeddedObj(TStream& stream, const std::string& fileName, int64_t size) {
  auto obj = std::make_unique<TsEmbeddedObj>();
  // On failure the list is unchanged, -1 is returned and the error log gets a message.
  if (!obj->LoadFromStream(stream, fileName, size)) {
    AddErrorMsg("Image format not supported.");
    return -1;
  }
  // The loaded width and height are treated as inches and converted to the workbook's Units.
  obj->ImageWidth = ConvertUnits(obj->ImageWidth, suInches, Units);
  obj->ImageHeight = ConvertUnits(obj->ImageHeight, suInches, Units);
  EmbeddedObjList.push_back(std::move(obj));
  return GetEmbeddedObjCount() - 1;
}

int TsWorkbook::FindEmbeddedObj(const std::string& fileName) const {
  // The comparison is exact, so letter case counts; the first match wins.
  for (size_t i = 0; i < EmbeddedObjList.size(); ++i)
    if (EmbeddedObjList[i]->FileName == fileName) return static_cast<int>(i);
  return -1;
}

TsEmbeddedObj* TsWorkbook::GetEmbeddedObj(int index) const {
  if (index < 0 || index >= GetEmbeddedObjCount()) return nullptr;
  return EmbeddedObjList[static_cast<size_t>(index)].get();
}

void TsWorkbook::RemoveAllEmbeddedObj() {
  EmbeddedObjList.clear();
}
