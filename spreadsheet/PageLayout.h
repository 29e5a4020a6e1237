#pragma once
// The print setup of one worksheet: paper, margins, numbering and scaling, the header and footer
// texts of the first, odd and even pages with the images of their sections, print ranges and
// repeated title rows and columns. Lengths are millimetres.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spreadsheet/HeaderFooterParser.h"
#include "spreadsheet/SpreadTypes.h"

class TsWorksheet;

enum TsPageOrientation : int32_t { spoPortrait = 0, spoLandscape = 1 };

// Option bits of a page layout.
enum TsPrintOption : uint32_t {
  poPrintGridLines = 0,
  poPrintHeaders = 1,     // row and column headers
  poPrintPagesByRows = 2, // over, then down
  poMonochrome = 3,
  poDraftQuality = 4,
  poPrintCellComments = 5, // comments where they stand on the sheet
  poDefaultOrientation = 6,
  poUseStartPageNumber = 7,
  poCommentsAtEnd = 8, // comments collected at the end of the sheet
  poHorCentered = 9,   // the print area centred on the page
  poVertCentered = 10,
  poDifferentOddEven = 11,
  poDifferentFirst = 12,
  poFitPages = 13
};
using TsPrintOptions = uint32_t; // set of 1 << TsPrintOption

// An embedded object of the workbook shown in one header or footer section; -1 = none.
// A set of header or footer sections: bit 1 << TsHeaderFooterSectionIndex per section.
using TsHeaderFooterSectionSet = uint32_t;

struct TsHeaderFooterImage {
  int32_t Index = -1;
};

void InitHeaderFooterImageRecord(TsHeaderFooterImage& image);

class TsPageLayout {
public:
  explicit TsPageLayout(TsWorksheet* worksheet);
  // Copies everything but the worksheet.
  void Assign(const TsPageLayout& source);

  TsWorksheet* Worksheet() const { return FWorksheet; }

  void SetStartPageNumber(int32_t n);
  void SetScalingFactor(int32_t n);
  void SetFitWidthToPages(int32_t n);
  void SetFitHeightToPages(int32_t n);
  // Index 0 first page, 1 odd pages, 2 even pages. An index outside 0..2 raises ESpreadsheet.
  void SetHeaders(int index, const std::string& text);
  void SetFooters(int index, const std::string& text);
  const std::string& GetHeaders(int index) const;
  const std::string& GetFooters(int index) const;
  void SetRepeatedRows(uint32_t first, uint32_t last);
  void SetRepeatedCols(uint32_t first, uint32_t last);

  // The embedded-object index shown in a section (-1 none). A section outside 0..2 raises.
  int32_t GetHeaderImageIndex(TsHeaderFooterSectionIndex section) const;
  int32_t GetFooterImageIndex(TsHeaderFooterSectionIndex section) const;
  // Places an image in a section of one header (footer) text, adding "&G" to that section.
  void AddHeaderImage(int headerIndex, TsHeaderFooterSectionIndex section, int32_t imageIndex);
  void AddFooterImage(int footerIndex, TsHeaderFooterSectionIndex section, int32_t imageIndex);

  // Appends a range with its rows and columns each ordered and returns its index.
  int AddPrintRange(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2);
  const TsCellRange& GetPrintRange(int index) const;
  int NumPrintRanges() const { return static_cast<int>(PrintRanges.size()); }
  // Whether any of the three header (footer) texts is not empty.
  bool HasHeader() const;
  bool HasFooter() const;
  // Whether any header or footer section shows an image.
  bool HasHeaderFooterImages() const;
  // The header sections that show an image.
  TsHeaderFooterSectionSet GetHeaderImageSections() const;
  bool HasRepeatedRows() const { return RepeatedRows[0] != 0xFFFFFFFFu; }
  bool HasRepeatedCols() const { return RepeatedCols[0] != 0xFFFFFFFFu; }

  static void SplitHeaderFooterText(const std::string& text, std::string& left, std::string& center,
                                    std::string& right);
  static std::string JoinHeaderFooterText(const std::string& left, const std::string& center,
                                          const std::string& right);

  TsPageOrientation Orientation = spoPortrait;
  double PageWidth = 210.0;
  double PageHeight = 297.0;
  double LeftMargin;
  double RightMargin;
  double TopMargin;
  double BottomMargin;
  double HeaderMargin;
  double FooterMargin;
  int32_t StartPageNumber = 1;
  int32_t ScalingFactor = 100;
  int32_t FitWidthToPages = 0;
  int32_t FitHeightToPages = 0;
  int32_t Copies = 1;
  TsPrintOptions Options = 0;
  std::array<std::string, 3> Headers;
  std::array<std::string, 3> Footers;
  std::array<TsHeaderFooterImage, 3> HeaderImages;
  std::array<TsHeaderFooterImage, 3> FooterImages;
  std::array<uint32_t, 2> RepeatedRows = {0xFFFFFFFFu, 0xFFFFFFFFu};
  std::array<uint32_t, 2> RepeatedCols = {0xFFFFFFFFu, 0xFFFFFFFFu};
  std::vector<TsCellRange> PrintRanges;

private:
  TsWorksheet* FWorksheet;
};
