#pragma once
// HTML-formatted cell texts: a small tag tokenizer and the analyzer that turns a text with B, I,
// U, S, SUB, SUP, FONT and BR markup into plain text plus formatted runs, adding the fonts that
// the runs need to the workbook.
#include <memory>
#include <string>

#include "spreadsheet/Font.h"
#include "spreadsheet/HTMLUtils.h"
#include "spreadsheet/IntegerStack.h"
#include "spreadsheet/SpreadTypes.h"

// A whole-text decimal integer as HTML attributes write it: blanks around it and a leading "+"
// are allowed.
bool HTMLTryInt(const std::string& text, long long& value);
// The first comma-separated part of a font-family list, without its quotes.
std::string HTMLFirstFontFamily(const std::string& value);
// The size in points that an HTML or CSS font size names: keywords and "+n"/"-n" steps count from
// the default size, "larger" and "smaller" from the current one. False when the text does not
// convert, so that the caller keeps the size it has.
bool HTMLFontSizeToPts(const std::string& value, double defaultSize, double currentSize, double& size);

class TsWorkbook;

// Reports the text chunks and tags of a text. A "<" begins a tag only when a letter, "/" and a
// letter, or "!" follows it and a ">" closes it before the next "<" (quoted parts may hold
// ">"); any other "<" is text. Text after the last tag is not reported.
class THTMLParser {
public:
  explicit THTMLParser(std::string text) : Text(std::move(text)) {}
  virtual ~THTMLParser() = default;
  void Exec();

protected:
  virtual void FoundText(const std::string& text) = 0;
  // The tag from "<" to ">", upper-cased and as written.
  virtual void FoundTag(const std::string& upperTag, const std::string& actualTag) = 0;
  std::string Text;
};

class TsHTMLAnalyzer : public THTMLParser {
public:
  // Raises "[TsHTMLAnalyzer.Create] Workbook required." or "... Font required." for null arguments.
  TsHTMLAnalyzer(TsWorkbook* workbook, const TsFont* font, const std::string& text,
                 const std::string& attrPrefix = "");
  const std::string& PlainText() const { return FPlainText; }
  // The runs, without a last run that would start after the end of the text.
  TsRichTextParams RichTextParams() const;

protected:
  void FoundText(const std::string& text) override;
  void FoundTag(const std::string& upperTag, const std::string& actualTag) override;

private:
  int CurrentFontIndex();
  void OpenFont();
  void CloseFont();
  void StartRun();
  void ApplyFontAttributes();
  void ApplyFontSize(const std::string& value);

  TsWorkbook* FWorkbook;
  std::string FPlainText;
  TsRichTextParams FRuns;
  TsHTMLAttrList FAttrList;
  TsIntegerStack FFontStack;
  TsFont FCurrFont;
  std::string FAttrPrefix;
};

// Turns HTML-formatted text into plain text and runs; no markup gives no runs. attrPrefix goes
// in front of every attribute name looked up (the Excel 2003 XML reader passes "html:").
void HTMLToRichText(TsWorkbook* workbook, const TsFont* font, const std::string& htmlText,
                    std::string& plainText, TsRichTextParams& runs, const std::string& attrPrefix = "");
