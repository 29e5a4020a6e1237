#pragma once
// Page header and footer texts with "&" codes: sections (&L, &C, &R), fields (&P page, &N pages,
// &A sheet, &F file, &Z path, &D date, &T time, &G image) and fonts (&"name", &12, &B ...,
// &KRRGGBB). The parser splits such a text into three sections of elements with a shared font
// list and composes the text back from them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TsFont;

// Style bits of a header/footer font, in the order of their code letters "BIUESHOYX".
enum TsHeaderFooterFontStyle : uint32_t {
  hfsBold = 0,
  hfsItalic = 1,
  hfsUnderline = 2,
  hfsDblUnderline = 3,
  hfsStrikeout = 4,
  hfsShadow = 5,
  hfsOutline = 6,
  hfsSubscript = 7,
  hfsSuperscript = 8
};
using TsHeaderFooterFontStyles = uint32_t; // set of 1 << TsHeaderFooterFontStyle

class TsHeaderFooterFont {
public:
  TsHeaderFooterFont() = default;
  TsHeaderFooterFont(std::string name, double size, TsHeaderFooterFontStyles style, uint32_t color)
      : FontName(std::move(name)), FontSize(size), Style(style), Color(color) {}
  virtual ~TsHeaderFooterFont() = default;
  virtual void Assign(const TsHeaderFooterFont& source);
  // Name, size and the styles bold, italic, underline and strike-out of a workbook font; colour 0.
  virtual void Assign(const TsFont& source);
  static std::unique_ptr<TsHeaderFooterFont> CreateFromFont(const TsFont& font);

  std::string FontName;
  double FontSize = 0;
  TsHeaderFooterFontStyles Style = 0;
  uint32_t Color = 0; // 0x00BBGGRR
};

enum TsHeaderFooterToken : int32_t {
  hftText = 0,
  hftNewLine = 1,
  hftSheetName = 2,
  hftPath = 3,
  hftFileName = 4,
  hftDate = 5,
  hftTime = 6,
  hftPage = 7,
  hftPageCount = 8,
  hftImage = 9
};

struct TsHeaderFooterElement {
  TsHeaderFooterToken Token = hftText;
  std::string TextValue;  // text elements only
  int32_t FontIndex = -1; // into the parser's font list; -1 = none
};

enum TsHeaderFooterSectionIndex : int32_t { hfsLeft = 0, hfsCenter = 1, hfsRight = 2 };

using TsHeaderFooterSection = std::vector<TsHeaderFooterElement>;
using TsHeaderFooterSections = std::array<TsHeaderFooterSection, 3>;
using TsHeaderFooterFontList = std::vector<std::unique_ptr<TsHeaderFooterFont>>;
// Makes the font objects that the parser appends to the font list.
using TsHeaderFooterFontClass = std::unique_ptr<TsHeaderFooterFont> (*)();

class TsHeaderFooterParser {
public:
  // For subclasses that fill the sections themselves: they set FontList, DefaultFont and
  // FontClass afterwards.
  TsHeaderFooterParser();
  // Parses text, tracking fonts in fontList (owned by the caller). Raises ESpreadsheet when
  // either pointer is null.
  TsHeaderFooterParser(const std::string& text, TsHeaderFooterFontList* fontList,
                       const TsHeaderFooterFont* defaultFont);
  // Parses text without tracking fonts.
  explicit TsHeaderFooterParser(const std::string& text);
  virtual ~TsHeaderFooterParser() = default;
  TsHeaderFooterParser(const TsHeaderFooterParser&) = delete;
  TsHeaderFooterParser& operator=(const TsHeaderFooterParser&) = delete;

  virtual int AddCurrentFont();
  virtual void Parse();
  virtual void SetCurrSection(TsHeaderFooterSectionIndex section);

  void AddElement(TsHeaderFooterToken token);
  int FindCurrentFont() const;
  std::string BuildHeaderFooter();
  bool SectionHasImage(TsHeaderFooterSectionIndex section) const;

  const TsHeaderFooterSections& Sections() const { return FSections; }
  TsHeaderFooterFont& CurrFont() { return *FCurrFont; }

protected:
  std::string Text;
  std::unique_ptr<TsHeaderFooterFont> FCurrFont;
  bool IgnoreFonts = false;
  TsHeaderFooterSections FSections;
  const TsHeaderFooterFont* DefaultFont = nullptr;
  TsHeaderFooterSectionIndex CurrSection = hfsCenter;
  TsHeaderFooterFontList* FontList = nullptr;
  std::string PendingText;
  TsHeaderFooterFontClass FontClass;

private:
  void FlushText();
};
