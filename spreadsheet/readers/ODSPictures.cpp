// Pictures of an OpenDocument package and the drawing frames that place them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "platform/xml/Node.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/Images.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSCommon.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;

namespace {

// Rows and columns that placing the drawings of one package may walk.
constexpr uint64_t MaxShapePlacementSteps = 1'000'000;

} // namespace

void TsSpreadOpenDocReader::ReadPictures(platform::zip::Archive& archive) {
  TsWorkbook* book = Book();
  for (size_t i = 0; i < archive.EntryCount(); ++i) {
    const std::string& name = archive.EntryName(i);
    size_t slash = name.rfind('/');
    // Only the folder itself: neither subfolders of Pictures nor other folders.
    if (slash != 8 || name.compare(0, 8, "Pictures") != 0) continue;
    std::string fileName = name.substr(slash + 1);
    if (fileName.empty()) continue; // the folder's own entry
    std::string bytes;
    archive.ExtractAt(i, bytes);
    TMemoryStream stream(std::move(bytes));
    book->AddEmbeddedObj(stream, fileName, -1);
  }
}

void TsSpreadOpenDocReader::ReadShapes(const Node* shapes) {
  if (!shapes) return;
  for (const Node* node = shapes->FirstChild(); node; node = node->NextSibling())
    ReadShape(node, -1, -1);
}

void TsSpreadOpenDocReader::ReadCellImages(const Node* cell, uint32_t row, uint32_t col) {
  if (!cell) return;
  for (const Node* node = cell->FirstChild(); node; node = node->NextSibling())
    ReadShape(node, row, col);
}

void TsSpreadOpenDocReader::ReadShape(const Node* node, int64_t row, int64_t col) {
  if (!node->IsElement()) return;
  std::string_view name = node->Name();
  if (name == "draw:frame") {
    ReadFrame(node, row, col, "");
  } else if (name == "draw:a" && platform::rtl::SameText(node->AttributeValue("xlink:type"), "simple")) {
    std::string target(node->AttributeValue("xlink:href"));
    for (const Node* frame = node->FirstChild(); frame; frame = frame->NextSibling())
      if (frame->IsElement() && frame->Name() == "draw:frame") ReadFrame(frame, row, col, target);
  }
}

void TsSpreadOpenDocReader::ReadFrame(const Node* frame, int64_t row, int64_t col,
                                      const std::string& target) {
  if (!FWorksheet) return;
  const double x = ods::LengthAttrMM(frame, "svg:x", 0);
  const double y = ods::LengthAttrMM(frame, "svg:y", 0);
  const double width = ods::LengthAttrMM(frame, "svg:width", 0);
  const double height = ods::LengthAttrMM(frame, "svg:height", 0);
  const bool inCell = row >= 0 && col >= 0;
  TsWorkbook* book = Book();
  for (const Node* child = frame->FirstChild(); child; child = child->NextSibling()) {
    std::string_view href = child->AttributeValue("xlink:href");
    if (href.empty()) continue;
    size_t slash = href.find_last_of('/');
    int index =
        book->FindEmbeddedObj(std::string(slash == std::string_view::npos ? href : href.substr(slash + 1)));
    if (index < 0) continue; // a chart, another object, or a picture outside the package's Pictures
    uint32_t r = 0, c = 0;
    double rowOffset = 0, colOffset = 0, scaleX = 1, scaleY = 1;
    if (inCell) {
      // The cell is the anchor: only the scale is needed, not the walk to the frame's position.
      r = static_cast<uint32_t>(row);
      c = static_cast<uint32_t>(col);
      rowOffset = y;
      colOffset = x;
      const TsEmbeddedObj* obj = book->GetEmbeddedObj(index);
      scaleX = obj && obj->ImageWidth != 0 ? width / obj->ImageWidth : 1.0;
      scaleY = obj && obj->ImageHeight != 0 ? height / obj->ImageHeight : 1.0;
    } else {
      // Finding the cell under a position walks the rows and columns before it, as far as the
      // sheet's last row and column: far-away frames on a long sheet would cost that walk each.
      if (FShapePlacementSteps >= MaxShapePlacementSteps) {
        if (FShapePlacementSteps == MaxShapePlacementSteps) {
          book->AddErrorMsg("Pictures beyond the placement budget were skipped.");
          ++FShapePlacementSteps;
        }
        continue;
      }
      FWorksheet->CalcImageCell(index, x, y, width, height, r, c, rowOffset, colOffset, scaleX, scaleY);
      uint64_t lastRow = FWorksheet->Rows.empty() ? 0 : uint64_t(FWorksheet->Rows.rbegin()->first) + 1;
      if (const TCell* last = FWorksheet->Cells.GetLastCell())
        lastRow = std::max<uint64_t>(lastRow, uint64_t(last->Row) + 1);
      uint64_t lastCol = FWorksheet->Cols.empty() ? 0 : uint64_t(FWorksheet->Cols.rbegin()->first) + 1;
      uint64_t steps = std::min<uint64_t>(r, lastRow) + std::min<uint64_t>(c, lastCol) + 1;
      FShapePlacementSteps = std::min(MaxShapePlacementSteps, FShapePlacementSteps + steps);
    }
    int image = FWorksheet->WriteImage(r, c, index, colOffset, rowOffset, scaleX, scaleY);
    if (!target.empty())
      if (TsImage* anchor = FWorksheet->GetPointerToImage(image)) anchor->HyperlinkTarget = target;
  }
}
