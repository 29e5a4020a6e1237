#include "spreadsheet/readers/CSVParser.h"

#include <algorithm>

#include "platform/rtl/Stream.h"

TCSVParser::TCSVParser() : FChunk(ChunkSize) {}

void TCSVParser::SetSource(TStream* stream) {
  FSource = stream;
  FCellBuffer.clear();
  FCurrentRow = 0;
  FCurrentCol = -1;
  FMaxCellsInLine = 0;
  FEOF = false;
  FPos = FEnd = FChunk.data();
  if (!FSource) {
    FEOF = true;
    return;
  }
  FSource->SetPosition(0);
  FSourceLeft = FSource->GetSize();
  Refill();
}

void TCSVParser::SkipLeading(std::string_view bytes) {
  if (FEOF || static_cast<size_t>(FEnd - FPos) < bytes.size()) return;
  if (std::string_view(FPos, bytes.size()) != bytes) return;
  FPos += bytes.size();
  if (FPos == FEnd) Refill();
}

// A field can grow no larger than the bytes left in the file, so a huge field gets a buffer of
// that size instead of one that doubles past it (and holds up to twice the field).
void TCSVParser::AppendToCell(const char* from, const char* to) {
  size_t need = FCellBuffer.size() + static_cast<size_t>(to - from);
  if (need > FCellBuffer.capacity()) {
    size_t capacity = std::max(need, 2 * FCellBuffer.capacity());
    if (FSourceLeft >= 0)
      capacity = std::min(capacity, need + static_cast<size_t>(FEnd - to) + static_cast<size_t>(FSourceLeft));
    FCellBuffer.reserve(capacity);
  }
  FCellBuffer.append(from, to);
}

void TCSVParser::Refill() {
  int64_t got = FSource ? FSource->Read(FChunk.data(), static_cast<int64_t>(FChunk.size())) : 0;
  if (FSourceLeft >= 0) FSourceLeft = std::max<int64_t>(0, FSourceLeft - std::max<int64_t>(got, 0));
  FPos = FChunk.data();
  if (got < 1) {
    FEnd = FPos;
    FEOF = true;
  } else {
    FEnd = FPos + got;
  }
}

// CR LF, a lone CR and a lone LF each end one line; LF CR ends two.
void TCSVParser::SkipEndOfLine() {
  if (Cur() == '\r') NextChar();
  if (Cur() == '\n') NextChar();
}

bool TCSVParser::ParseNextCell() {
  bool eol = AtEOL();
  if (eol || FEOF) FMaxCellsInLine = std::max(FMaxCellsInLine, FCurrentCol + 1);
  if (FEOF) return false;
  if (eol) {
    SkipEndOfLine();
    if (FEOF) return false;
    FCurrentCol = 0;
    ++FCurrentRow;
  } else {
    ++FCurrentCol;
  }
  if (FCurrentCol > 0 && Cur() == static_cast<unsigned char>(Delimiter)) NextChar();
  ParseCell();
  return true;
}

void TCSVParser::ParseCell() {
  FCellBuffer.clear();
  if (TrimOuterSpaces)
    while (!FEOF && Cur() == ' ')
      NextChar();
  if (!FEOF && Cur() == static_cast<unsigned char>(QuoteChar))
    ParseQuoted();
  else
    ParseUnquoted();
}

// Up to the delimiter or the line end; a quote character here is an ordinary byte.
void TCSVParser::ParseUnquoted() {
  size_t start = FCellBuffer.size();
  const char delim = Delimiter;
  while (!FEOF) {
    const char* p = FPos;
    while (p != FEnd && *p != delim && *p != '\r' && *p != '\n')
      ++p;
    AppendToCell(FPos, p);
    if (p != FEnd) {
      FPos = p;
      break;
    }
    Refill();
  }
  if (TrimOuterSpaces) {
    size_t end = FCellBuffer.size();
    while (end > start && (FCellBuffer[end - 1] == ' ' || FCellBuffer[end - 1] == '\t'))
      --end;
    FCellBuffer.resize(end);
  }
}

void TCSVParser::ParseQuoted() {
  const char quote = QuoteChar;
  // Without a replacement, line breaks are ordinary bytes of the field.
  const bool replaceBreaks = !LineEnding.empty();
  const char cr = replaceBreaks ? '\r' : quote, lf = replaceBreaks ? '\n' : quote;
  NextChar(); // the opening quote
  for (;;) {
    while (!FEOF) {
      if (*FPos == quote) break;
      if (*FPos == cr || *FPos == lf) {
        FCellBuffer += LineEnding;
        SkipEndOfLine();
        continue;
      }
      const char* p = FPos;
      while (p != FEnd && *p != quote && *p != cr && *p != lf)
        ++p;
      AppendToCell(FPos, p);
      FPos = p;
      if (p == FEnd) Refill();
    }
    if (FEOF) return; // an unterminated field takes the rest of the file
    NextChar();       // the closing quote
    if (!FEOF && *FPos == quote) {
      FCellBuffer += quote; // a doubled quote stands for itself
      NextChar();
      continue;
    }
    break;
  }
  // Text after the closing quote, up to the delimiter, belongs to the same cell.
  ParseUnquoted();
}
