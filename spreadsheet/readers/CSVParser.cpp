#include "spreadsheet/readers/CSVParser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtl/Stream.h"

namespace {

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Highs = 0x8080808080808080ull;

// The high bit of each zero byte of w; a byte above a zero byte may be marked too, so only the
// lowest mark is exact, which is the one that is used.
inline uint64_t ZeroBytes(uint64_t w) {
  return (w - Ones) & ~w & Highs;
}

// The first byte of [p, end) that is a, b or c, else end. The fields of an export are short, so
// eight bytes are tested at once rather than one byte with three branches.
template <class Ptr> Ptr FindAny(Ptr p, Ptr end, char a, char b, char c) {
#ifdef __SSE2__
  // Sixteen bytes at a time where the processor compares them in one step (every x86-64 does); a
  // range of at least sixteen bytes ends with a load that overlaps bytes found free already.
  if (end - p >= 16) {
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    for (;;) {
      if (end - p < 16) p = end - 16;
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, va), _mm_cmpeq_epi8(w, vb)), _mm_cmpeq_epi8(w, vc));
      if (const int mask = _mm_movemask_epi8(hit)) return p + std::countr_zero(static_cast<unsigned>(mask));
      p += 16;
      if (p == end) return end;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t ma = Ones * static_cast<unsigned char>(a);
    const uint64_t mb = Ones * static_cast<unsigned char>(b);
    const uint64_t mc = Ones * static_cast<unsigned char>(c);
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      const uint64_t hit = ZeroBytes(w ^ ma) | ZeroBytes(w ^ mb) | ZeroBytes(w ^ mc);
      if (hit) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p != end && *p != a && *p != b && *p != c)
    ++p;
  return p;
}

// The first byte of [p, end) that is a, else end.
template <class Ptr> Ptr FindByte(Ptr p, Ptr end, char a) {
#ifdef __SSE2__
  // Sixteen bytes at a time where the processor compares them in one step (every x86-64 does):
  // quoted fields are the long ones.
  {
    const __m128i va = _mm_set1_epi8(a);
    while (end - p >= 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(w, va)))
        return p + std::countr_zero(static_cast<unsigned>(mask));
      p += 16;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t ma = Ones * static_cast<unsigned char>(a);
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (const uint64_t hit = ZeroBytes(w ^ ma)) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p != end && *p != a)
    ++p;
  return p;
}

// The scans of one line: the next delimiter or line break of an unquoted field, the next quote
// of a quoted one. Sixteen bytes at a time where the processor compares them in one step (every
// x86-64 does); elsewhere, and in the last bytes of a chunk, the plain scans. Whether the line
// is ASCII is asked of the whole line afterwards: gathering it field by field cost more.
class TLineScan {
public:
#ifdef __SSE2__
  TLineScan(char* limit, char delimiter, char quote)
      : Limit(limit), VD(_mm_set1_epi8(delimiter)), VQ(_mm_set1_epi8(quote)), VCR(_mm_set1_epi8('\r')),
        VLF(_mm_set1_epi8('\n')) {}
#else
  TLineScan(char* limit, char delimiter, char quote) : Limit(limit), Delimiter(delimiter), Quote(quote) {}
#endif
  // The first delimiter or line break at or after p, else a byte at or past the limit. p may be
  // the limit or the byte after it, and the sixteen bytes loaded last may reach up to 17 bytes
  // past the limit, which the chunk has room for; what is found there is never taken.
  char* Special(char* p) {
#ifdef __SSE2__
    for (;; p += 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, VD), _mm_cmpeq_epi8(w, VCR)), _mm_cmpeq_epi8(w, VLF));
      if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
        return p + std::countr_zero(mask);
      if (Limit - p <= 16) return Limit;
    }
#else
    return p >= Limit ? p : FindAny(p, Limit, Delimiter, '\r', '\n');
#endif
  }
  // The first quote at or after p, else a byte at or past the limit; p as for Special.
  char* NextQuote(char* p) {
#ifdef __SSE2__
    for (;; p += 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, VQ))))
        return p + std::countr_zero(mask);
      if (Limit - p <= 16) return Limit;
    }
#else
    return p >= Limit ? p : FindByte(p, Limit, Quote);
#endif
  }

private:
  char* const Limit;
  // The plain scans compare bytes, the wide ones the bytes repeated across a register.
#ifdef __SSE2__
  const __m128i VD, VQ, VCR, VLF;
#else
  const char Delimiter, Quote;
#endif
};

// Whether every byte of [p, end) is ASCII, sixteen bytes at a time where the processor does
// that in one step.
bool AllAscii(const char* p, const char* end) {
#ifdef __SSE2__
  if (end - p >= 16) {
    __m128i any = _mm_setzero_si128();
    for (; end - p > 16; p += 16)
      any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    // The last sixteen bytes in one load that overlaps bytes seen already.
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)));
    return _mm_movemask_epi8(any) == 0;
  }
#endif
  unsigned char any = 0;
  for (; p != end; ++p)
    any |= static_cast<unsigned char>(*p);
  return any < 0x80;
}

// The closing quote of a quoted field whose text starts at p, and whether the text holds doubled
// quotes; nullptr where the chunk ends before the byte after the closing quote.
char* ClosingQuote(char* p, char* end, char quote, bool& doubled) {
  doubled = false;
  for (;;) {
    p = FindByte(p, end, quote);
    if (end - p < 2) return nullptr;
    if (p[1] != quote) return p;
    doubled = true;
    p += 2;
  }
}

// Unescapes the doubled quotes of [first, closing) in place (the text only shrinks, and its bytes
// are read already); returns the new end.
char* UndoubleQuotes(char* first, char* closing, char quote) {
  char* out = first;
  for (char* r = first; r < closing;) {
    char* next = FindByte(r, closing, quote);
    std::memmove(out, r, static_cast<size_t>(next - r));
    out += next - r;
    if (next == closing) break;
    *out++ = quote; // the first of a doubled pair
    r = next + 2;
  }
  return out;
}

} // namespace

TDelimiterChoice ChooseDelimiter(std::string_view sample, bool cut, char quote, int64_t maxLines) {
  TDelimiterChoice best, ragged;
  int64_t raggedSplit = 0;
  for (char d : {';', ',', '\t', '|'}) {
    // The field count of each whole line, as the parser splits it with d.
    std::vector<int64_t> counts, records;
    int64_t fields = 1, record = 0;
    size_t fieldStart = 0, lineStart = 0;
    bool quoted = false;
    size_t i = 0, openedAt = 0;
    const size_t n = sample.size();
    auto endLine = [&](size_t end) {
      if (end > lineStart) { // a blank line tells nothing
        counts.push_back(fields);
        records.push_back(record);
      }
      ++record;
      fields = 1;
    };
    for (;;) {
      if (i == n || static_cast<int64_t>(counts.size()) >= maxLines) {
        // A quote that the whole text never closes ends with its line, as the parser ends it.
        if (!quoted || cut || i != n) break;
        quoted = false;
        i = std::min(sample.find_first_of("\r\n", openedAt), n);
        continue;
      }
      const char c = sample[i];
      if (quoted) {
        if (c == quote) {
          if (i + 1 < n && sample[i + 1] == quote) {
            i += 2;
            continue;
          }
          quoted = false; // the rest of the field, up to the delimiter, is unquoted
        }
        ++i;
        continue;
      }
      if (c == quote && i == fieldStart) {
        quoted = true;
        openedAt = i++;
        continue;
      }
      if (c == d) {
        ++fields;
        fieldStart = ++i;
        continue;
      }
      if (c == '\r' || c == '\n') {
        endLine(i);
        if (c == '\r' && i + 1 < n && sample[i + 1] == '\n') ++i;
        fieldStart = lineStart = ++i;
        continue;
      }
      ++i;
    }
    if (!cut && i == n && !quoted) endLine(n);
    if (counts.empty()) continue;
    // The most frequent count above one; more fields win a tie.
    std::vector<int64_t> sorted(counts);
    std::sort(sorted.begin(), sorted.end());
    int64_t mode = 0, modeLines = 0;
    for (size_t a = 0; a < sorted.size();) {
      size_t b = a;
      while (b < sorted.size() && sorted[b] == sorted[a])
        ++b;
      const int64_t lines = static_cast<int64_t>(b - a);
      if (sorted[a] > 1 && lines >= modeLines) {
        mode = sorted[a];
        modeLines = lines;
      }
      a = b;
    }
    const int64_t total = static_cast<int64_t>(counts.size());
    if (mode < 2) continue;
    TDelimiterChoice choice{d, mode, total, modeLines, -1};
    for (size_t k = 0; k < counts.size(); ++k)
      if (counts[k] != mode) {
        choice.FirstOdd = records[k];
        break;
      }
    if (modeLines * 2 < total) {
      // No field count holds for half of the lines: the candidate that splits the most of them
      // at all is kept for a ragged text, if it splits half of them.
      const int64_t ones = std::upper_bound(sorted.begin(), sorted.end(), int64_t{1}) - sorted.begin();
      const int64_t split = total - ones;
      if (split * 2 >= total && split > raggedSplit) {
        ragged = choice;
        raggedSplit = split;
      }
      continue;
    }
    if (modeLines < best.Agreeing || (modeLines == best.Agreeing && mode <= best.Fields)) continue;
    best = choice;
  }
  return best.Delimiter ? best : ragged;
}

// 64 bytes more than a chunk holds: a line's unescaping copies sixteen bytes at a time and may
// read up to 15 bytes past the last byte read, and the scans of a line up to 17 past the chunk's.
TCSVParser::TCSVParser() : FChunk(ChunkSize + 64) {}

void TCSVParser::SetSource(TStream* stream) {
  FSource = stream;
  FCellBuffer.clear();
  FCell = {};
  FSpilled = false;
  FCurrentRow = 0;
  FCurrentCol = -1;
  FMaxCellsInLine = 0;
  FSeenNul = false;
  FCellUnclosed = false;
  FEndedInLine = false;
  FEOF = false;
  FChunkOffset = 0;
  FPos = FEnd = FMark = FOut = FChunk.data();
  if (!FSource) {
    FEOF = true;
    return;
  }
  FSource->SetPosition(0);
  FSourceLeft = FSourceSize = FSource->GetSize();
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
void TCSVParser::AppendToBuffer(const char* from, const char* to) {
  size_t need = FCellBuffer.size() + static_cast<size_t>(to - from);
  if (need > FCellBuffer.capacity()) {
    size_t capacity = std::max(need, 2 * FCellBuffer.capacity());
    if (FSourceLeft >= 0)
      capacity = std::min(capacity, need + static_cast<size_t>(FEnd - to) + static_cast<size_t>(FSourceLeft));
    FCellBuffer.reserve(capacity);
  }
  FCellBuffer.append(from, to);
}

void TCSVParser::Spill() {
  if (FSpilled) return;
  AppendToBuffer(FMark, FOut);
  FSpilled = true;
}

// The bytes kept never outnumber the bytes read, so FOut <= from and the move stays behind the
// scan position.
void TCSVParser::Keep(char* from, char* to) {
  if (FSpilled) {
    AppendToBuffer(from, to);
    return;
  }
  if (FOut != from) std::memmove(FOut, from, static_cast<size_t>(to - from));
  FOut += to - from;
}

// The quote of a doubled quote: written in place, as FOut is behind the quote it stands for.
void TCSVParser::PutQuote() {
  if (FSpilled)
    FCellBuffer += QuoteChar;
  else
    *FOut++ = QuoteChar;
}

// A replacement line break may be longer than the break, so the cell moves to the buffer.
void TCSVParser::PutLineEnding() {
  Spill();
  AppendToBuffer(LineEnding.data(), LineEnding.data() + LineEnding.size());
}

size_t TCSVParser::CellSize() const {
  return FSpilled ? FCellBuffer.size() : static_cast<size_t>(FOut - FMark);
}

void TCSVParser::TrimCellTo(size_t start) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (FSpilled) {
    size_t end = FCellBuffer.size();
    while (end > start && blank(FCellBuffer[end - 1]))
      --end;
    FCellBuffer.resize(end);
    return;
  }
  while (static_cast<size_t>(FOut - FMark) > start && blank(FOut[-1]))
    --FOut;
}

void TCSVParser::Refill() {
  // A cell in progress is about to lose its bytes in the chunk: it moves to the buffer.
  if (!FSpilled && FOut != FMark) Spill();
  FChunkOffset += FEnd - FChunk.data();
  int64_t got = FSource ? FSource->Read(FChunk.data(), static_cast<int64_t>(ChunkSize)) : 0;
  if (FSourceLeft >= 0) FSourceLeft = std::max<int64_t>(0, FSourceLeft - std::max<int64_t>(got, 0));
  FPos = FChunk.data();
  FMark = FOut = FPos;
  if (got < 1) {
    FEnd = FPos;
    FEOF = true;
  } else {
    FEnd = FPos + got;
    if (!FSeenNul && std::memchr(FPos, 0, static_cast<size_t>(got))) FSeenNul = true;
  }
}

// CR LF, a lone CR and a lone LF each end one line; LF CR ends two.
void TCSVParser::SkipEndOfLine() {
  if (Cur() == '\r') NextChar();
  if (Cur() == '\n') NextChar();
}

bool TCSVParser::ParseNextCell() {
  FCellUnclosed = false;
  bool eol = AtEOL();
  if (eol || FEOF) FMaxCellsInLine = std::max(FMaxCellsInLine, FCurrentCol + 1);
  if (FEOF) {
    FEndedInLine = FCurrentCol >= 0;
    return false;
  }
  if (eol) {
    SkipEndOfLine();
    if (FEOF) {
      FEndedInLine = false;
      return false;
    }
    FCurrentCol = 0;
    ++FCurrentRow;
  } else {
    ++FCurrentCol;
  }
  if (FCurrentCol > 0 && Cur() == static_cast<unsigned char>(Delimiter)) NextChar();
  if (!TakeWithinChunk()) ParseCell();
  return true;
}

// Most cells end inside the chunk they start in: such a cell is found with one scan and handed
// out as a view of the chunk. False, with nothing consumed, for a cell that reaches the end of
// the chunk or needs more than that (trimming, replaced line breaks, text after a closing quote).
bool TCSVParser::TakeWithinChunk() {
  if (FEOF || TrimOuterSpaces) return false;
  char* const start = FPos;
  if (*start != QuoteChar) {
    char* p = FindAny(start, FEnd, Delimiter, '\r', '\n');
    if (p == FEnd) return false;
    FCell = std::string_view(start, static_cast<size_t>(p - start));
    FPos = FMark = FOut = p;
    return true;
  }
  if (!LineEnding.empty()) return false;
  char* const first = start + 1;
  bool doubled = false;
  char* const p = ClosingQuote(first, FEnd, QuoteChar, doubled);
  if (!p) return false;
  const char after = p[1];
  if (after != Delimiter && after != '\r' && after != '\n') return false;
  char* const out = doubled ? UndoubleQuotes(first, p, QuoteChar) : p;
  FCell = std::string_view(first, static_cast<size_t>(out - first));
  FPos = FMark = FOut = p + 1;
  return true;
}

bool TCSVParser::TakeLine(std::vector<std::string_view>& fields) {
  if (!TakeLine()) return false;
  fields.assign(FLine.begin(), FLine.begin() + static_cast<ptrdiff_t>(FLineFields));
  return true;
}

bool TCSVParser::TakeLine() {
  // Without a delimiter a line is one field, which the cell-by-cell reading takes as it is.
  if (FEOF || TrimOuterSpaces || !LineEnding.empty() || FCurrentCol < 0 || Delimiter == NoDelimiter)
    return false;
  const char quote = QuoteChar, delimiter = Delimiter;
  char* q = FPos;
  // The line break that ended the last cell, as SkipEndOfLine steps over it.
  if (*q != '\r' && *q != '\n') return false;
  if (*q == '\r' && ++q == FEnd) return false;
  if (*q == '\n') ++q;
  if (q == FEnd) return false;
  char* const lineStart = q;
  size_t n = 0;
  FDoubled.clear();
  FPairs.clear();
  char* const limit = FEnd;
  TLineScan scan(limit, delimiter, quote);
  std::string_view* out = FLine.data();
  size_t room = FLine.size();
  // The bounds of every field first: the fields with doubled quotes are unescaped (into a
  // buffer of the parser, the chunk stays as read) only once the whole line is known to be taken.
  for (;;) {
    if (n == room) {
      FLine.resize(2 * n + 16);
      out = FLine.data();
      room = FLine.size();
    }
    char* end;
    if (*q != quote) {
      end = scan.Special(q);
      if (end >= limit) return false;
      out[n] = std::string_view(q, static_cast<size_t>(end - q));
    } else {
      const size_t pairs = FPairs.size();
      char* p = q + 1;
      for (;;) {
        p = scan.NextQuote(p);
        if (limit - p < 2) return false;
        if (p[1] != quote) break;
        FPairs.push_back(p);
        p += 2;
      }
      end = p + 1;
      if (*end != delimiter && *end != '\r' && *end != '\n') return false;
      if (FPairs.size() != pairs) FDoubled.push_back({n, p});
      out[n] = std::string_view(q + 1, static_cast<size_t>(p - q - 1));
    }
    ++n;
    if (*end != delimiter) {
      q = end;
      break;
    }
    // At the limit, the next field's first byte is read from the chunk's room and its scan finds
    // nothing before the limit.
    q = end + 1;
  }
  FLineAscii = AllAscii(lineStart, q);
  if (!FDoubled.empty()) {
    // Into a buffer of the parser: its copies may run up to 15 bytes past a field's end.
    const size_t need = static_cast<size_t>(q - lineStart) + 16;
    if (FUnescaped.size() < need) FUnescaped.resize(std::max(need, 2 * FUnescaped.size()));
    char* out = FUnescaped.data();
    const char* const* pair = FPairs.data();
    for (const TQuotedField& f : FDoubled) {
      const char* r = FLine[f.Index].data();
      char* const first = out;
      for (; pair != FPairs.data() + FPairs.size() && *pair < f.Closing; ++pair) {
        const char* const to = *pair + 1; // the first quote of the pair stands for itself
        const size_t len = static_cast<size_t>(to - r);
        for (size_t k = 0; k < len; k += 16)
          std::memcpy(out + k, r + k, 16);
        out += len;
        r = *pair + 2;
      }
      const size_t len = static_cast<size_t>(f.Closing - r);
      for (size_t k = 0; k < len; k += 16)
        std::memcpy(out + k, r + k, 16);
      out += len;
      FLine[f.Index] = std::string_view(first, static_cast<size_t>(out - first));
    }
  }
  // As ParseNextCell leaves it after the line's last cell.
  FLineFields = n;
  FLineStart = lineStart;
  FMaxCellsInLine = std::max(FMaxCellsInLine, FCurrentCol + 1);
  ++FCurrentRow;
  FCurrentCol = static_cast<int64_t>(n) - 1;
  FCell = FLine[n - 1];
  FPos = FMark = FOut = q;
  return true;
}

void TCSVParser::ParseCell() {
  FCellBuffer.clear();
  FSpilled = false;
  if (TrimOuterSpaces)
    while (!FEOF && Cur() == ' ')
      NextChar();
  FMark = FOut = FPos;
  if (!FEOF && Cur() == static_cast<unsigned char>(QuoteChar))
    ParseQuoted();
  else
    ParseUnquoted();
  FCell =
      FSpilled ? std::string_view(FCellBuffer) : std::string_view(FMark, static_cast<size_t>(FOut - FMark));
  FMark = FOut; // nothing in progress: a refill before the next cell keeps nothing
}

// Up to the delimiter or the line end; a quote character here is an ordinary byte.
void TCSVParser::ParseUnquoted() {
  const size_t start = CellSize();
  while (!FEOF) {
    char* p = FindAny(FPos, FEnd, Delimiter, '\r', '\n');
    Keep(FPos, p);
    FPos = p;
    if (p != FEnd) break;
    Refill();
  }
  if (TrimOuterSpaces) TrimCellTo(start);
}

void TCSVParser::ParseQuoted() {
  const char quote = QuoteChar;
  // Without a replacement, line breaks are ordinary bytes of the field.
  const bool replaceBreaks = !LineEnding.empty();
  const char cr = replaceBreaks ? '\r' : quote, lf = replaceBreaks ? '\n' : quote;
  const int64_t openAt = FChunkOffset + (FPos - FChunk.data());
  bool lookedAhead = false;
  NextChar(); // the opening quote
  FMark = FOut = FPos;
  for (;;) {
    while (!FEOF) {
      if (*FPos == quote) break;
      if (*FPos == cr || *FPos == lf) {
        PutLineEnding();
        SkipEndOfLine();
        continue;
      }
      char* p = FindAny(FPos, FEnd, quote, cr, lf);
      Keep(FPos, p);
      FPos = p;
      if (p == FEnd) {
        // A field this long may be the rest of the text after a quote that is never closed: it
        // is gathered further only once its closing quote is known to come.
        if (EndUnclosedQuoteAtLine && !lookedAhead && CellSize() > UnclosedLookAhead) {
          lookedAhead = true;
          if (!ClosesAhead()) return EndUnclosedQuote(openAt);
        }
        Refill();
      }
    }
    if (FEOF) {
      if (EndUnclosedQuoteAtLine) return EndUnclosedQuote(openAt);
      return; // an unterminated field takes the rest of the file
    }
    NextChar(); // the closing quote
    if (!FEOF && *FPos == quote) {
      PutQuote(); // a doubled quote stands for itself
      NextChar();
      continue;
    }
    break;
  }
  // Text after the closing quote, up to the delimiter, belongs to the same cell.
  ParseUnquoted();
}

bool TCSVParser::ClosesAhead() {
  const int64_t resume = BytesRead();
  std::vector<char> block(ChunkSize);
  const char quote = QuoteChar;
  // pending: the last block ended with a quote whose next byte tells whether it closes.
  bool closes = false, pending = false;
  for (;;) {
    const int64_t got = FSource->Read(block.data(), static_cast<int64_t>(block.size()));
    if (got < 1) {
      closes = pending; // a quote at the very end closes its field
      break;
    }
    char* p = block.data();
    char* const end = p + got;
    if (pending) {
      pending = false;
      if (*p != quote) {
        closes = true;
        break;
      }
      ++p;
    }
    for (;;) {
      p = FindByte(p, end, quote);
      if (p == end) break;
      if (p + 1 == end) {
        pending = true;
        break;
      }
      if (p[1] != quote) {
        closes = true;
        break;
      }
      p += 2; // a doubled quote
    }
    if (closes) break;
  }
  FSource->SetPosition(resume);
  return closes;
}

void TCSVParser::EndUnclosedQuote(int64_t openAt) {
  // The field: the rest of the line, as the file holds it.
  FCellBuffer.clear();
  FSpilled = true;
  FCellUnclosed = true;
  int64_t at = openAt + 1, lineBreak = -1;
  FSource->SetPosition(at);
  for (;;) {
    const int64_t got = FSource->Read(FChunk.data(), static_cast<int64_t>(ChunkSize));
    if (got < 1) break;
    char* const end = FChunk.data() + got;
    char* const p = FindAny(FChunk.data(), end, '\r', '\n', '\n');
    FCellBuffer.append(FChunk.data(), p);
    if (p != end) {
      lineBreak = at + (p - FChunk.data());
      break;
    }
    at += got;
  }
  // The reading goes on at the line break, which ends the line as any other.
  const int64_t from = lineBreak >= 0 ? lineBreak : at;
  FSource->SetPosition(from);
  if (FSourceSize >= 0) FSourceLeft = std::max<int64_t>(0, FSourceSize - from);
  FChunkOffset = from;
  FPos = FEnd = FChunk.data();
  FEOF = false;
  Refill();
}
