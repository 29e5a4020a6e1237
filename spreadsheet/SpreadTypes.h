#pragma once
// The records of the workbook model: cells, cell formats, rows, columns, ranges, comments,
// hyperlinks and picture anchors, with the small enumerations and sets they use.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/NumFormatTypes.h"

class TsWorksheet;

// ---- colours -------------------------------------------------------------------------------
// TsColor (NumFormatTypes.h) is 0x00BBGGRR; the two special values below, and bit 31 marks a
// palette index.
inline constexpr TsColor scTransparent = 0x20000000;
inline constexpr TsColor scNotDefined = 0x40000000;

// ---- cells ---------------------------------------------------------------------------------
enum TCellContentType : uint8_t {
  cctEmpty = 0,
  cctFormula = 1,
  cctNumber = 2,
  cctText = 3,
  cctDateTime = 4,
  cctBool = 5,
  cctError = 6
};

enum TsErrorValue : uint32_t {
  errOK = 0,
  errEmptyIntersection,
  errDivideByZero,
  errWrongType,
  errIllegalRef,
  errWrongName,
  errOverflow,
  errArgError,
  errFormulaNotSupported
};

// Cell flags (TsCellFlags), one bit each.
using TsCellFlags = uint16_t;
inline constexpr TsCellFlags cfHasComment = 1u << 0;
inline constexpr TsCellFlags cfHyperlink = 1u << 1;
inline constexpr TsCellFlags cfMerged = 1u << 2;
inline constexpr TsCellFlags cfHasFormula = 1u << 3;
inline constexpr TsCellFlags cf3dFormula = 1u << 4;
// A date cell that holds Excel's 29 February 1900 (serial 60 of the 1900 date system), a day
// that Excel counts and the calendar never had: its value is 28 February, the nearest real day;
// it shows as Excel shows it, and no date column takes it.
inline constexpr TsCellFlags cfExcelLeapDay = 1u << 5;

// One formatted run of a text cell; FirstIndex is 1-based and counts characters.
struct TsRichTextParam {
  int32_t FirstIndex = 0;
  int32_t FontIndex = 0;
  int32_t AuxIndex = 0;
  bool operator==(const TsRichTextParam&) const = default;
};
using TsRichTextParams = std::vector<TsRichTextParam>;

// One used cell. The record is kept small because a sheet may hold tens of millions: its text
// is a handle into the workbook's string pool (read it with TextValue()) and the rare rich-text
// runs live beside the sheet (RichTextParams()). Cells never move once created, so pointers to
// them stay valid until the sheet is freed.
struct TCell {
  uint32_t Row = 0;
  uint32_t Col = 0;
  int32_t FormatIndex = 0;
  uint32_t TextId = 0; // 0 = empty text
  TsCellFlags Flags = 0;
  TCellContentType ContentType = cctEmpty;
  bool HasRuns = false;
  // The handle of the cell's sheet (TsWorksheet::Handle), 0 for a cell of no sheet. Cells are
  // the bulk of a large sheet's memory: a handle instead of a pointer keeps one at 32 bytes.
  uint32_t SheetHandle = 0;
  union {
    double NumberValue = 0;
    double DateTimeValue;
    bool BoolValue;
    TsErrorValue ErrorValue;
  };

  // The sheet the cell belongs to; nullptr for a cell of none.
  TsWorksheet* Worksheet() const;
  void SetWorksheet(const TsWorksheet* sheet);
  // The text of a text cell (UTF-8); valid as long as the workbook.
  std::string_view TextValue() const;
  // The formatted runs of a text cell; empty when it has none.
  const TsRichTextParams& RichTextParams() const;
};

// ---- cell formats ----------------------------------------------------------------------------
enum TsUsedFormattingField : uint32_t {
  uffTextRotation = 0,
  uffFont,
  uffBorder,
  uffBackground,
  uffNumberFormat,
  uffWordWrap,
  uffHorAlign,
  uffVertAlign,
  uffBiDi,
  uffProtection
};
using TsUsedFormattingFields = uint32_t;
inline constexpr uint32_t Bit(uint32_t n) {
  return 1u << n;
}

enum TsTextRotation : uint8_t {
  trHorizontal = 0,
  rt90DegreeClockwiseRotation,
  rt90DegreeCounterClockwiseRotation,
  rtStacked
};
enum TsHorAlignment : uint8_t { haDefault = 0, haLeft, haCenter, haRight };
enum TsVertAlignment : uint8_t { vaDefault = 0, vaTop, vaCenter, vaBottom };
enum TsCellBorder : uint8_t { cbNorth = 0, cbWest, cbEast, cbSouth, cbDiagUp, cbDiagDown };
using TsCellBorders = uint32_t;
enum TsLineStyle : uint8_t {
  lsThin = 0,
  lsMedium,
  lsDashed,
  lsDotted,
  lsThick,
  lsDouble,
  lsHair,
  lsMediumDash,
  lsDashDot,
  lsMediumDashDot,
  lsDashDotDot,
  lsMediumDashDotDot,
  lsSlantDashDot
};
struct TsCellBorderStyle {
  TsLineStyle LineStyle = lsThin;
  TsColor Color = 0;
};
enum TsFillStyle : uint8_t {
  fsNoFill = 0,
  fsSolidFill,
  fsGray75,
  fsGray50,
  fsGray25,
  fsGray12,
  fsGray6,
  fsStripeHor,
  fsStripeVert,
  fsStripeDiagUp,
  fsStripeDiagDown,
  fsThinStripeHor,
  fsThinStripeVert,
  fsThinStripeDiagUp,
  fsThinStripeDiagDown,
  fsHatchDiag,
  fsThinHatchDiag,
  fsThickHatchDiag,
  fsThinHatchHor
};
struct TsFillPattern {
  TsFillStyle Style = fsNoFill;
  TsColor FgColor = scTransparent;
  TsColor BgColor = scTransparent;
};
enum TsBiDiMode : uint8_t { bdDefault = 0, bdLTR, bdRTL };
enum TsCellProtection : uint8_t { cpLockCell = 0, cpHideFormulas };
using TsCellProtections = uint32_t;

// A cell format; a default-constructed record is the workbook's default format (item 0).
struct TsCellFormat {
  std::string Name;
  int32_t ID = 0;
  TsUsedFormattingFields UsedFormattingFields = 0;
  int32_t FontIndex = 0;
  TsTextRotation TextRotation = trHorizontal;
  TsHorAlignment HorAlignment = haDefault;
  TsVertAlignment VertAlignment = vaDefault;
  TsCellBorders Border = 0;
  TsCellBorderStyle BorderStyles[6];
  TsFillPattern Background;
  int32_t NumberFormatIndex = -1;
  TsBiDiMode BiDiMode = bdDefault;
  TsCellProtections Protection = Bit(cpLockCell);
  TsNumberFormat NumberFormat = nfGeneral;
  std::string NumberFormatStr;

  bool Uses(TsUsedFormattingField f) const { return (UsedFormattingFields & Bit(f)) != 0; }
  void Include(TsUsedFormattingField f) { UsedFormattingFields |= Bit(f); }
  void Exclude(TsUsedFormattingField f) { UsedFormattingFields &= ~Bit(f); }
};

// ---- fonts ------------------------------------------------------------------------------------
using TsFontStyles = uint32_t;
inline constexpr TsFontStyles fssBold = 1u << 0;
inline constexpr TsFontStyles fssItalic = 1u << 1;
inline constexpr TsFontStyles fssStrikeOut = 1u << 2;
inline constexpr TsFontStyles fssUnderline = 1u << 3;
enum TsFontPosition : uint32_t { fpNormal = 0, fpSuperscript, fpSubscript };

// ---- rows, columns and sheet records -------------------------------------------------------
enum TsRowHeightType : uint8_t { rhtDefault = 0, rhtCustom, rhtAuto };
enum TsColWidthType : uint8_t { cwtDefault = 0, cwtCustom };
using TsColRowOptions = uint32_t;
inline constexpr TsColRowOptions croHidden = 1u << 0;
inline constexpr TsColRowOptions croPageBreak = 1u << 1;

struct TRow {
  uint32_t Row = 0;
  float Height = 0;
  TsRowHeightType RowHeightType = rhtDefault;
  int32_t FormatIndex = 0;
  TsColRowOptions Options = 0;
};
struct TCol {
  uint32_t Col = 0;
  float Width = 0;
  TsColWidthType ColWidthType = cwtDefault;
  int32_t FormatIndex = 0;
  TsColRowOptions Options = 0;
};

struct TsCellRange {
  uint32_t Row1 = 0;
  uint32_t Col1 = 0;
  uint32_t Row2 = 0;
  uint32_t Col2 = 0;
};
using TsCellRangeArray = std::vector<TsCellRange>;

struct TsComment {
  uint32_t Row = 0;
  uint32_t Col = 0;
  std::string Text;
};

struct TsHyperlink {
  uint32_t Row = 0;
  uint32_t Col = 0;
  std::string Target;
  std::string Tooltip;
};

// An object that a picture anchor owns (the readers may hang one on it).
class TsImageObject {
public:
  virtual ~TsImageObject() = default;
};

struct TsImage {
  uint32_t Row = 0;
  uint32_t Col = 0;
  int32_t Index = -1; // embedded object of the workbook
  double OffsetX = 0;
  double OffsetY = 0;
  double ScaleX = 1;
  double ScaleY = 1;
  std::shared_ptr<TsImageObject> Picture;
  std::string HyperlinkTarget;
  std::string HyperlinkToolTip;
};

enum TsSizeUnits : uint32_t { suChars = 0, suLines, suMillimeters, suCentimeters, suPoints, suInches };

struct TsCryptoInfo {
  std::string PasswordHash;
  std::string SaltValue;
  int32_t Algorithm = 0;
  int32_t SpinCount = 0;
};

// Workbook options (TsWorkbookOptions), one bit each.
using TsWorkbookOptions = uint32_t;
inline constexpr TsWorkbookOptions boVirtualMode = 1u << 0;
inline constexpr TsWorkbookOptions boBufStream = 1u << 1;
inline constexpr TsWorkbookOptions boFileStream = 1u << 2;
inline constexpr TsWorkbookOptions boAutoCalc = 1u << 3;
inline constexpr TsWorkbookOptions boReadFormulas = 1u << 5;
inline constexpr TsWorkbookOptions boIgnoreFormulas = 1u << 8;

// Sheet options (TsSheetOptions), one bit each.
using TsSheetOptions = uint32_t;
inline constexpr TsSheetOptions soShowGridLines = 1u << 0;
inline constexpr TsSheetOptions soShowHeaders = 1u << 1;
inline constexpr TsSheetOptions soHasFrozenPanes = 1u << 2;
inline constexpr TsSheetOptions soHidden = 1u << 3;
inline constexpr TsSheetOptions soProtected = 1u << 4;
inline constexpr TsSheetOptions soPanesProtection = 1u << 5;
inline constexpr TsSheetOptions soAutoDetectCellType = 1u << 6;

// Sheet protection flags (TsWorksheetProtections).
using TsWorksheetProtections = uint32_t;
// Each bit set forbids the action on a protected sheet.
inline constexpr TsWorksheetProtections spFormatCells = 1u << 0;
inline constexpr TsWorksheetProtections spFormatColumns = 1u << 1;
inline constexpr TsWorksheetProtections spFormatRows = 1u << 2;
inline constexpr TsWorksheetProtections spDeleteColumns = 1u << 3;
inline constexpr TsWorksheetProtections spDeleteRows = 1u << 4;
inline constexpr TsWorksheetProtections spInsertColumns = 1u << 5;
inline constexpr TsWorksheetProtections spInsertRows = 1u << 6;
inline constexpr TsWorksheetProtections spInsertHyperlinks = 1u << 7;
inline constexpr TsWorksheetProtections spCells = 1u << 8;
inline constexpr TsWorksheetProtections spSort = 1u << 9;
inline constexpr TsWorksheetProtections spObjects = 1u << 10;
inline constexpr TsWorksheetProtections spSelectLockedCells = 1u << 11;
inline constexpr TsWorksheetProtections spSelectUnlockedCells = 1u << 12;
inline constexpr TsWorksheetProtections spDefault = 0x7FF;
