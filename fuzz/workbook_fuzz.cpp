// Drives the workbook model with a byte-coded sequence of the operations that format readers
// perform (cells anywhere in the unsigned range, typed text, number formats, merges, links,
// comments) and reads every cell back as text, as the import does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace {

// Reads the fuzz input front to back; once the input is used up every read gives 0, so the
// operation loop can ask for more bytes than remain without failing.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // A byte below 200 gives a position from 0 to 23. A byte from 200 to 249 gives 0xFFFFFFFF down
  // to 0xFFFFFFFF - 49; byte 203 gives 0xFFFFFFFC. A byte of 250 or more builds the position from
  // three more bytes.
  uint32_t Index() {
    // mostly small positions, sometimes the far end of the range
    uint8_t k = Byte();
    if (k < 200) return k % 24;
    if (k < 250) return 0xFFFFFFFFu - (k - 200);
    return static_cast<uint32_t>(Byte()) << 24 | static_cast<uint32_t>(Byte()) << 16 | Byte();
  }
  // The text has up to 23 characters of any byte value and is cut short when the input ends.
  std::string Text() {
    size_t len = Byte() % 24;
    std::string s;
    while (len-- && n)
      s += static_cast<char>(Byte());
    return s;
  }
};

const char* const Formats[] = {"0.00",        "#,##0",    "0%",         "# ?/?",
                               "?/?",         "0.00E+00", "yyyy-mm-dd", "[h]:mm:ss",
                               "hh:mm AM/PM", "@",        "General",    "\"x\";\"y\";\"z\"",
                               "[Red]0.0"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  TsWorkbook wb;
  wb.SetCellBudget(5000);
  TsWorksheet* ws = wb.AddWorksheet("Fuzz");
  int steps = 0;
  // At most 200 operations run; each takes an operation byte and two positions before its own
  // bytes.
  while (in.n && steps++ < 200) {
    uint8_t op = in.Byte() % 12;
    uint32_t r = in.Index(), c = in.Index();
    try {
      switch (op) {
      case 0:
        ws->WriteCellValueAsString(ws->GetCell(r, c), in.Text());
        break;
      case 1: {
        double v;
        uint64_t bits = 0;
        // Eight bytes become the raw bits of the double, so NaN, infinities and subnormals reach
        // WriteNumberAt.
        for (int i = 0; i < 8; ++i)
          bits = bits << 8 | in.Byte();
        __builtin_memcpy(&v, &bits, sizeof v);
        ws->WriteNumberAt(r, c, v);
        break;
      }
      case 2:
        // (Byte() - 128) is computed in int, so the whole part runs from -128000 to 127000 in
        // steps of 1000, plus a fraction below 1.
        ws->WriteDateTimeAt(r, c, (in.Byte() - 128) * 1000.0 + in.Byte() / 256.0);
        break;
      case 3:
        ws->WriteNumberFormat(ws->GetCell(r, c), nfCustom,
                              Formats[in.Byte() % (sizeof Formats / sizeof *Formats)]);
        break;
      case 4:
        ws->MergeCells(r, c, in.Index(), in.Index());
        break;
      case 5:
        ws->WriteHyperlinkAt(r, c, in.Text(), in.Text());
        break;
      case 6:
        ws->WriteCommentAt(r, c, in.Text());
        break;
      case 7:
        ws->WriteErrorValueAt(r, c, static_cast<TsErrorValue>(in.Byte() % 12));
        break;
      case 8:
        ws->WriteFontStyleAt(r, c, in.Byte() & 15);
        break;
      case 9:
        ws->CopyCell(r, c, in.Index(), in.Index());
        break;
      case 10:
        ws->WriteRowHeight(r, in.Byte(), suPoints);
        break;
      default:
        ws->WriteFractionFormat(ws->GetCell(r, c), in.Byte() & 1, in.Byte() % 4 + 1, in.Byte() % 4 + 1);
        break;
      }
    } catch (const ESpreadsheet&) {
      // format strings that a writer refuses
    }
  }
  ws->UpdateCaches();
  size_t total = 0;
  // The lengths are summed only so that the reads are used; reading every cell back is the test.
  for (TCell* cell : ws->Cells.GetEnumerator())
    total += ws->ReadAsText(cell).size();
  (void)total;
  return 0;
}
