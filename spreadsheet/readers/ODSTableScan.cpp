#include "spreadsheet/readers/ODSTableScan.h"

#include "platform/rtl/Stream.h"
#include "platform/xml/QuickScan.h"
#include "platform/zip/ReadAhead.h"
#include "spreadsheet/readers/ODSCommon.h"

#include <algorithm>
#include <new>
#include <stdexcept>

using platform::xml::Node;

namespace {

// Follows the tables as the reader's table handler does (which tables make sheets, which rows
// and cells count and where they land), without building anything.
class TTableFacts : public platform::xml::StreamHandler {
public:
  std::vector<TsODSTable> Tables;

  void OnContainerStart(const Node& node) override {
    if (node.Name() != "table:table") return; // a group of rows: its rows come as items
    Current = nullptr;
    const Node* parent = node.Parent();
    if (!parent || parent->Name() != "office:spreadsheet") return;
    std::string name(node.AttributeValue("table:name"));
    if (name.empty()) return;
    Tables.push_back({std::move(name), -1, -1});
    Current = &Tables.back();
    Row = 0;
  }

  void OnItem(const Node& container, const Node& item, std::size_t) override {
    if (!Current || !item.IsElement()) return;
    std::string_view n = item.Name();
    if (container.Name() != "table:table-header-rows" && n == "table:table-source")
      Current = nullptr; // the reader keeps the sheet but reads nothing more of the table
    else if (n == "table:table-row")
      ReadRow(item);
  }

  void OnContainerEnd(const Node& node) override {
    if (node.Name() == "table:table") Current = nullptr;
  }

private:
  void ReadRow(const Node& row) {
    const uint64_t r = Row;
    constexpr uint64_t rowLimit = ods::MaxRows - 1, colLimit = ods::MaxCols - 1;
    uint64_t c = 0;
    bool value = false;
    for (const Node* cell = row.FirstChild(); cell; cell = cell->NextSibling()) {
      if (!cell->IsElement()) continue;
      std::string_view n = cell->Name();
      uint64_t k = 0;
      if (n == "table:table-cell" || n == "table:covered-table-cell")
        k = std::max<uint64_t>(ods::CountAttr(cell, "table:number-columns-repeated", 1), 1);
      // Only a value type or a formula gives a cell a value; a value repeated across columns
      // reaches the last column at most.
      if (n == "table:table-cell" && r <= rowLimit && c <= colLimit &&
          (!cell->AttributeValue("office:value-type").empty() ||
           !cell->AttributeValue("table:formula").empty())) {
        value = true;
        Current->LastCol =
            std::max<int64_t>(Current->LastCol, static_cast<int64_t>(std::min(c + k - 1, colLimit)));
      }
      c = ods::SaturatedAdd(c, k);
    }
    const uint64_t m = std::max<uint64_t>(ods::CountAttr(&row, "table:number-rows-repeated", 1), 1);
    if (value) {
      // A repeated row's values are copied down to the last row at most.
      const uint64_t last = r < rowLimit ? r + std::min(m - 1, rowLimit - r) : r;
      Current->LastValueRow = std::max<int64_t>(Current->LastValueRow, static_cast<int64_t>(last));
    }
    Row = ods::SaturatedAdd(r, m);
  }

  TsODSTable* Current = nullptr; // the table whose rows are scanned, none outside one
  uint64_t Row = 0;
};

} // namespace

TsODSTableScan ScanODSTables(const std::string& FileName, const platform::zip::ZipLimits& Limits,
                             const std::atomic<bool>* Stop) {
  TsODSTableScan Result;
  try {
    // Inflated piece by piece from the file, like the reader does: never held whole.
    TFileStream File(FileName, fmOpenRead | fmShareDenyNone);
    platform::zip::Archive Archive(
        platform::zip::Archive::File{FileName, static_cast<uint64_t>(std::max<int64_t>(File.GetSize(), 0))},
        Limits);
    auto Entry = Archive.Open("content.xml", platform::zip::EntryUse::Streamed);
    if (!Entry) {
      Result.Why = "the package has no content.xml";
      return Result;
    }
    TTableFacts Facts;
    // Inflated on a thread of its own: inflating takes nearly half the time of the look.
    platform::zip::ReadAhead Pieces(*Entry);
    platform::xml::ParseQuick(
        ods::ContentParseOptions(Limits), Facts,
        [&](char* To, size_t Size) {
          // The scan refuses what its reading throws: the verdict is then "not fit".
          if (Stop && *Stop) throw std::runtime_error("the look-over was stopped");
          return Pieces.Read(To, Size);
        },
        true);
    Result.Tables = std::move(Facts.Tables);
    Result.Fit = true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const platform::xml::QuickScanRefused& E) {
    Result.Why = std::string("the reader would read the tables again from the start (") + E.what() + ")";
  } catch (const std::exception& E) {
    // The read itself reports what is wrong with the file.
    Result.Why = E.what();
  }
  return Result;
}
