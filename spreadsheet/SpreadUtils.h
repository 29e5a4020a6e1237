#pragma once
// Small helpers that the workbook model and every reader share: hyperlink and comparison texts,
// length units, HTML lengths and colours, and the zip signature test.
#include <cstdint>
#include <string>

class TStream;

// Resolution of "px" lengths.
constexpr int ScreenPixelsPerInch = 96;

// Result of AnalyzeCompareStr.
enum TsCompareOperation : int32_t {
  coNotUsed = 0,
  coEqual = 1,
  coNotEqual = 2,
  coLess = 3,
  coGreater = 4,
  coLessEqual = 5,
  coGreaterEqual = 6
};

inline int IfThenInteger(bool condition, int a, int b) {
  return condition ? a : b;
}

// Target and bookmark of a hyperlink text, split at the first "#".
void SplitHyperlink(const std::string& text, std::string& target, std::string& bookmark);
// A "file:" URI as a path of this platform: "file:///home/a%20b/x.xlsx" -> "/home/a b/x.xlsx".
std::string FileUriToFileName(const std::string& uri);
// "<=5" gives coLessEqual and "5"; a text without an operator compares for equality.
void AnalyzeCompareStr(const std::string& text, TsCompareOperation& operation, std::string& value);

double InToMM(double x);
double mmToIn(double x);
double PtsToIn(double x);
double mmToPts(double x);
double PtsToMM(double x);
double pxToPts(double px, double dpi);
int64_t PtsToPx(double pts, double dpi);

// An HTML/CSS length ("12pt", "1in", "2.54cm", "96px") in points; a text without units takes
// defaultUnits. Raises ESpreadsheet for a malformed number or unknown units.
double HTMLLengthStrToPts(const std::string& text, const std::string& defaultUnits = "pt");

// Colours are 0x00BBGGRR; bit 31 marks a palette index.
uint32_t HTMLColorStrToColor(const std::string& text);
std::string ColorToHTMLColorStr(uint32_t color, bool excelDialect = false);
uint32_t SwapRGBToBGR(uint32_t c);
uint32_t SetAsPaletteIndex(uint32_t index);
bool IsPaletteIndex(uint32_t c);
void ColorToHLS(uint8_t r, uint8_t g, uint8_t b, uint8_t& h, uint8_t& l, uint8_t& s);
void HLSToColor(uint8_t h, uint8_t l, uint8_t s, uint8_t& r, uint8_t& g, uint8_t& b);
int HueToRGB(int m1, int m2, int hue);
// Lightens (tint > 0) or darkens (tint < 0) an RGB colour; palette indexes and special values
// come back unchanged.
uint32_t TintedColor(uint32_t color, double tint);

// Whether the stream starts with the zip local-header signature; its position is restored.
bool HasZipHeader(TStream& stream);
// Whether the stream can be text: its first block (TextProbeSize bytes) holds no NUL byte, or
// only a few lone ones among no other control bytes, or it starts with a UTF-16 or UTF-32
// byte-order mark, or it is UTF-16 without one (told by its zero bytes: Utf16ByZeroBytes). An
// empty stream counts as text. The position is restored.
constexpr int64_t TextProbeSize = 8192;
bool StreamLooksLikeText(TStream& stream);
