// Feeds random number-format strings and values through the parser, the shared format list,
// the renderer and the text recognisers. Layout of the input: one byte picking the value, eight
// bytes of a raw double, one byte picking the settings, then the format text.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "spreadsheet/NumFormatList.h"
#include "spreadsheet/NumFormatParser.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/NumRecognition.h"
#include "spreadsheet/SpreadNumUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  double raw = 0;
  std::memcpy(&raw, data + 1, sizeof raw);
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, -0.0, inf, -inf, std::nan(""), 1e300, -1e300, 45000.75, -1.25, raw};
  const double value = values[data[0] % (sizeof values / sizeof values[0])];

  TFormatSettings fs;
  switch (data[9] % 3) {
  case 1:
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "dd.MM.yyyy";
    break;
  case 2:
    fs.CurrencyString.clear();
    fs.TimeSeparator = '.';
    break;
  default:
    break;
  }
  const std::string format(reinterpret_cast<const char*>(data + 10), size - 10);

  TsNumFormatParser parser(format, fs);
  (void)parser.GetNumFormat();
  (void)parser.IsDateTimeFormat();
  const std::string rebuilt = parser.GetFormatString();
  TsNumFormatParams params(parser.Sections());
  (void)params.GetNumFormat();
  (void)params.GetNumFormatStr();
  (void)ConvertFloatToStr(value, &params, fs);
  (void)ConvertFloatToStr(-value, &params, fs);
  (void)ConvertFloatToStr(value, nullptr, fs);

  TsNumFormatList list(fs, true);
  int a = list.AddFormat(format);
  int b = list.AddFormat(rebuilt);
  (void)ConvertFloatToStr(value, list.Items(b), fs);
  if (list.AddFormat(format) != a) __builtin_trap(); // an equal format must be found again

  double v = 0;
  (void)TryStrToFloat(format, v, fs);
  (void)TryStrToDateTime(format, v, fs);
  char dec = 0, th = 0;
  std::string warning, symbol;
  (void)TryStrToFloatAuto(format, v, dec, th, warning);
  bool mixed = false;
  int digits = 0;
  (void)TryFractionStrToFloat(format, v, mixed, digits);
  TsNumberFormat kind;
  int decimals = 0;
  (void)IsNumberValue(format, data[9] & 1, fs, v, kind, decimals, symbol, warning);
  (void)IsDateTimeValue(format, fs, v, kind);
  (void)FloatToStrGeneral(value, fs);
  (void)FloatToStrFixed(value, data[9] % 20, fs);
  (void)FloatToStrExponent(value, data[9] % 18, data[9] % 5, fs);
  (void)FormatDateTime(format, value, fs);
  return 0;
}
