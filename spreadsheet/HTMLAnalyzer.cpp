/*
 * Turns HTML-marked cell text into plain text plus formatted runs. THTMLParser::Exec scans the
 * text once, passing each text chunk to FoundText and each tag to FoundTag. TsHTMLAnalyzer decodes
 * the chunks into FPlainText. For each formatting tag it pushes the workbook index of the current
 * font on a stack, changes FCurrFont and starts a run at the next code point; a closing tag pops
 * that index and restores the font. HTMLToRichText appends an extra tag so that text after the
 * last real tag is reported, then collects the text and the runs.
 */
#include "spreadsheet/HTMLAnalyzer.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Workbook.h"

namespace {

using platform::rtl::Trim;
using platform::rtl::UpperCase;

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Counts the code points of UTF-8 text by skipping continuation bytes (10xxxxxx), so a two-byte
// letter counts once; run positions are measured in these units.
size_t CodePointCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// from_chars reads a point whatever the locale and rejects a leading "+", which is therefore
// skipped first; the whole trimmed text must parse, and the finite check refuses the "inf" and
// "nan" that from_chars accepts.
bool TryPointFloat(const std::string& text, double& v) {
  std::string s = Trim(text);
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return b != e && r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// Font sizes beyond what any application shows are capped, so that "+999" cannot overflow.
constexpr double MaxFontSize = 409;

} // namespace

// A value out of range makes from_chars report an error, so it fails instead of wrapping; the b !=
// e test refuses an empty text or a lone "+".
bool HTMLTryInt(const std::string& text, long long& v) {
  std::string s = Trim(text);
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return b != e && r.ec == std::errc() && r.ptr == e;
}

// Quotes switch to a mode in which commas are kept, so "'Times, New', Arial" gives "Times, New";
// the first unquoted comma ends the part.
std::string HTMLFirstFontFamily(const std::string& value) {
  std::string part;
  char quote = 0;
  for (char c : value) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        part += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      break;
    } else {
      part += c;
    }
  }
  return Trim(part);
}

void THTMLParser::Exec() {
  const std::string& t = Text;
  size_t n = t.size();
  size_t chunkStart = 0;
  size_t i = 0;
  while (i < n) {
    size_t lt = t.find('<', i);
    if (lt == std::string::npos) return;
    size_t next = lt + 1;
    // Only these starts can open a tag, so "a < b" and "<3" stay text.
    bool tagStart = next < n && (IsAsciiLetter(t[next]) || t[next] == '!' ||
                                 (t[next] == '/' && next + 1 < n && IsAsciiLetter(t[next + 1])));
    size_t gt = std::string::npos;
    if (tagStart) {
      char quote = 0;
      for (size_t j = next; j < n; ++j) {
        char c = t[j];
        if (c == '<') break; // a "<" inside means the first one was text
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          gt = j;
          break;
        }
      }
    }
    if (gt == std::string::npos) {
      i = lt + 1; // not a tag: the "<" stays in the text
      continue;
    }
    // Chunks are reported only when a tag follows them, from the end of the last tag up to this
    // one, including any "<" that proved not to be a tag.
    if (lt > chunkStart) FoundText(t.substr(chunkStart, lt - chunkStart));
    std::string tag = t.substr(lt, gt - lt + 1);
    FoundTag(UpperCase(tag), tag);
    i = gt + 1;
    chunkStart = i;
  }
}

TsHTMLAnalyzer::TsHTMLAnalyzer(TsWorkbook* workbook, const TsFont* font, const std::string& text,
                               const std::string& attrPrefix)
    : THTMLParser(text), FWorkbook(workbook), FAttrPrefix(attrPrefix) {
  if (!workbook) throw Exception("[TsHTMLAnalyzer.Create] Workbook required.");
  if (!font) throw Exception("[TsHTMLAnalyzer.Create] Font required.");
  FCurrFont = *font;
}

int TsHTMLAnalyzer::CurrentFontIndex() {
  const TsFont& f = FCurrFont;
  return FWorkbook->FindOrAddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
}

void TsHTMLAnalyzer::StartRun() {
  // Runs count from 1: after "abc" the next run starts at 4.
  int32_t first = static_cast<int32_t>(CodePointCount(FPlainText)) + 1;
  int32_t fontIndex = CurrentFontIndex();
  // Two tags with no text between them would give an empty run, so the later font replaces the
  // earlier run's font in place.
  if (!FRuns.empty() && FRuns.back().FirstIndex == first)
    FRuns.back().FontIndex = fontIndex;
  else
    FRuns.push_back(TsRichTextParam{first, fontIndex, -1});
}

void TsHTMLAnalyzer::FoundText(const std::string& text) {
  FPlainText += DecodeHTMLEntities(text);
}

void TsHTMLAnalyzer::FoundTag(const std::string& upperTag, const std::string& actualTag) {
  const std::string& u = upperTag;
  // Line breaks add a newline and leave the font stack alone.
  if (u == "<BR>" || u == "<BR/>" || u.rfind("<BR ", 0) == 0) {
    FPlainText += '\n';
    return;
  }
  // Any closing tag pops the most recent opening whether or not it matches: in "<b><i>x</b>" the
  // "</b>" restores the bold font that <i> replaced.
  if (u == "</B>" || u == "</STRONG>" || u == "</I>" || u == "</EM>" || u == "</U>" || u == "</INS>" ||
      u == "</S>" || u == "</DEL>" || u == "</SUB>" || u == "</SUP>" || u == "</FONT>") {
    CloseFont();
    return;
  }
  bool isFont = u.rfind("<FONT ", 0) == 0;
  bool known = isFont || u == "<B>" || u == "<STRONG>" || u == "<I>" || u == "<EM>" || u == "<U>" ||
               u == "<INS>" || u == "<S>" || u == "<DEL>" || u == "<SUB>" || u == "<SUP>";
  // Other tags, such as the "<end>" that HTMLToRichText appends, change nothing.
  if (!known) return;
  // The index of the font before the change is pushed so that the next close can restore it;
  // CurrentFontIndex goes through FindOrAddFont, so the workbook may gain that font.
  FFontStack.Push(CurrentFontIndex());
  if (u == "<B>" || u == "<STRONG>")
    FCurrFont.Style |= fssBold;
  else if (u == "<I>" || u == "<EM>")
    FCurrFont.Style |= fssItalic;
  else if (u == "<U>" || u == "<INS>")
    FCurrFont.Style |= fssUnderline;
  else if (u == "<S>" || u == "<DEL>")
    FCurrFont.Style |= fssStrikeOut;
  else if (u == "<SUB>")
    FCurrFont.Position = fpSubscript;
  else if (u == "<SUP>")
    FCurrFont.Position = fpSuperscript;
  else {
    // Only a FONT tag reaches here; its attributes, and the declarations of its style attribute,
    // fill FAttrList.
    FAttrList.Parse(actualTag);
    ApplyFontAttributes();
  }
  StartRun();
}

void TsHTMLAnalyzer::CloseFont() {
  int32_t idx = FFontStack.Pop();
  // A negative index leaves the font and the runs as they are.
  if (idx < 0) return;
  if (const TsFont* f = FWorkbook->GetFont(idx)) FCurrFont = *f;
  StartRun();
}

void TsHTMLAnalyzer::ApplyFontAttributes() {
  // Looks up prefix plus name; IndexOfName lower-cases the query, so the prefix matches in any
  // case.
  auto find = [&](const char* name) -> const TsHTMLAttr* {
    int i = FAttrList.IndexOfName(FAttrPrefix + name);
    return i >= 0 ? &FAttrList.GetItem(i) : nullptr;
  };
  // The CSS name is tried before the HTML attribute, so a style font-family wins over face, and
  // font-size over size.
  const TsHTMLAttr* a = find("font-family");
  if (!a) a = find("face");
  if (a) FCurrFont.FontName = HTMLFirstFontFamily(a->Value);

  a = find("font-size");
  if (!a) a = find("size");
  if (a) ApplyFontSize(a->Value);

  if ((a = find("font-style"))) {
    if (a->Value == "normal")
      FCurrFont.Style &= ~fssItalic;
    else if (a->Value == "italic" || a->Value == "oblique")
      FCurrFont.Style |= fssItalic;
  }
  if ((a = find("font-weight"))) {
    long long w;
    // Only a numeric weight of 700 or more sets bold; any other value leaves the style unchanged.
    if (HTMLTryInt(a->Value, w) && w >= 700) FCurrFont.Style |= fssBold;
  }
  if ((a = find("text-decoration"))) {
    if (a->Value.find("underline") != std::string::npos) FCurrFont.Style |= fssUnderline;
    if (a->Value.find("line-through") != std::string::npos) FCurrFont.Style |= fssStrikeOut;
  }
  if ((a = find("color"))) FCurrFont.Color = HTMLColorStrToColor(a->Value);
}

// Steps are factors of 1.2 from the default size b: with b = 10, "large" gives 12, "5" gives 14.4,
// "small" gives 8.33, and "xx-small" gives 5.79, which the floor raises to 6.
bool HTMLFontSizeToPts(const std::string& v, double b, double c, double& size) {
  auto atLeast6 = [](double x) { return x < 6 ? 6.0 : x; };
  if (v == "medium" || v == "3")
    size = b;
  else if (v == "large" || v == "4")
    size = b * 1.2;
  else if (v == "x-large" || v == "5")
    size = b * 1.2 * 1.2;
  else if (v == "xx-large" || v == "6")
    size = b * 1.2 * 1.2 * 1.2;
  else if (v == "small" || v == "2")
    size = atLeast6(b / 1.2);
  else if (v == "x-small")
    size = atLeast6(b / (1.2 * 1.2));
  else if (v == "xx-small" || v == "1")
    size = atLeast6(b / (1.2 * 1.2 * 1.2));
  else if (v == "larger")
    size = c * 1.2;
  else if (v == "smaller")
    size = atLeast6(c / 1.2);
  else if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    long long k;
    if (!HTMLTryInt(v, k)) return false;
    // The step count is clamped to plus or minus 100 so pow stays finite; "+2" with b = 10 gives
    // 14.4. "+50%" fails here, since HTMLTryInt wants the whole text.
    size = b * std::pow(1.2, static_cast<double>(std::max(-100LL, std::min(k, 100LL))));
  } else if (size_t p = v.find('%'); p != std::string::npos) {
    double x;
    if (!TryPointFloat(v.substr(0, p), x)) return false;
    size = atLeast6(std::fabs(x / 100) * b);
  } else if (size_t q = v.find("rem") != std::string::npos ? v.find("rem") : v.find("em");
             q != std::string::npos) {
    double x;
    // "rem" is searched before "em" because "em" also occurs in it; for "2rem" the em search would
    // leave "2r", which does not parse.
    if (!TryPointFloat(v.substr(0, q), x)) return false;
    size = atLeast6(std::fabs(x) * b);
  } else {
    size = atLeast6(HTMLLengthStrToPts(v, "pt"));
  }
  // Sizes above 409 or not finite become 409.
  if (!std::isfinite(size) || size > MaxFontSize) size = MaxFontSize;
  return true;
}

void TsHTMLAnalyzer::ApplyFontSize(const std::string& value) {
  // Without a default font the base is 10 points; when the text does not convert, FCurrFont.Size
  // is kept.
  const TsFont* def = FWorkbook->GetDefaultFont();
  double size;
  if (HTMLFontSizeToPts(value, def ? def->Size : 10, FCurrFont.Size, size))
    FCurrFont.Size = static_cast<float>(size);
}

TsRichTextParams TsHTMLAnalyzer::RichTextParams() const {
  TsRichTextParams runs = FRuns;
  // A run opened by a final closing tag covers no text: for "<b>ab</b>" the runs start at 1 and 3,
  // and with two code points the second is dropped.
  if (!runs.empty() && static_cast<size_t>(runs.back().FirstIndex) > CodePointCount(FPlainText))
    runs.pop_back();
  return runs;
}

void HTMLToRichText(TsWorkbook* workbook, const TsFont* font, const std::string& htmlText,
                    std::string& plainText, TsRichTextParams& runs, const std::string& attrPrefix) {
  // Cleared first so that both are empty if the constructor throws.
  plainText.clear();
  runs.clear();
  // The appended "<end>" tag makes Exec report the text after the last real tag; FoundTag ignores
  // it.
  TsHTMLAnalyzer analyzer(workbook, font, htmlText + "<end>", attrPrefix);
  analyzer.Exec();
  plainText = analyzer.PlainText();
  runs = analyzer.RichTextParams();
}
