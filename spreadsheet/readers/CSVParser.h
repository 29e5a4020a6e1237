#pragma once
// A pull tokenizer of delimited text: one cell at a time with its row and column, on raw bytes
// (no encoding conversion). The stream is read in chunks of our own; a cell that lies inside one
// chunk is handed out as a view of it (a quoted cell is unescaped in place, or, in a line taken
// whole, into a buffer of the parser), so most cells are never copied. Only a cell that spans
// chunks, or whose line breaks are replaced, is collected in a buffer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

class TStream;

// Whether the text holds the byte a or b. Inline and sixteen bytes at a time where the processor
// compares them in one step (every x86-64 does): the CSV reader asks it of most long fields.
inline bool HoldsEither(std::string_view text, char a, char b) {
  const size_t n = text.size();
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    // The last load overlaps bytes seen already.
    for (size_t at = 0;;) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, va), _mm_cmpeq_epi8(w, vb)))) return true;
      if (at + 16 == n) return false;
      at = at + 32 <= n ? at + 16 : n - 16;
    }
  }
#endif
  for (size_t i = 0; i < n; ++i)
    if (text[i] == a || text[i] == b) return true;
  return false;
}

// The delimiter of a text, chosen from a sample of its lines.
struct TDelimiterChoice {
  char Delimiter = 0;    // 0: no candidate splits most lines alike into more than one field
  int64_t Fields = 0;    // the field count it gives on most lines
  int64_t Lines = 0;     // the whole lines of the sample, blank ones left out
  int64_t Agreeing = 0;  // the lines with that field count
  int64_t FirstOdd = -1; // 0-based line (record) of the first line with another count, -1: none
};

// Among ";" "," TAB "|", the delimiter that gives the same field count (more than one) on the
// most lines of sample, the one with more fields on a tie, then the first of that order; quotes
// are taken as the parser takes them (a quote opens a quoted field only at the field's start).
// At least half of the lines must agree; where no candidate has that, a ragged text takes the
// one that splits the most lines into more than one field (Fields: its most frequent count), if
// it splits half of them. Else none: the text is one column. cut: the sample ends inside the text, so its
// last line may be incomplete and is left out. At most maxLines lines are looked at.
TDelimiterChoice ChooseDelimiter(std::string_view sample, bool cut, char quote, int64_t maxLines = 1000);

// The tokenizer settings.
class TCSVHandler {
public:
  virtual ~TCSVHandler() = default;
  // As the Delimiter: nothing splits a line, each line is one field (quotes still hold).
  static constexpr char NoDelimiter = '\n';
  char Delimiter = ',';
  char QuoteChar = '"';
  // Put into a cell for each line break inside a quoted field; empty keeps the line breaks as
  // the file holds them.
  std::string LineEnding;
  // Skips spaces before a field and drops tabs and spaces at the end of an unquoted part.
  bool TrimOuterSpaces = false;
  // A quote that the text never closes: false takes the rest of the text into its field (as
  // Python's csv module does); true ends the field with the line the quote opened on, the field
  // holding the rest of that line as written, and reads the lines after it as lines of their own
  // (CellUnclosed tells). The rest of the text is not gathered into one field on the way: a
  // quoted field that grows past UnclosedLookAhead bytes is first looked for its closing quote
  // in the text ahead, which is then read again (the source must seek).
  bool EndUnclosedQuoteAtLine = false;
  static constexpr size_t UnclosedLookAhead = size_t(1) << 20;
};

class TCSVParser : public TCSVHandler {
public:
  TCSVParser();
  // Does not take ownership; rewinds the stream to position 0 and reads the first byte.
  void SetSource(TStream* stream);
  // Right after SetSource: steps over these bytes when the source starts with them (a
  // byte-order mark), so that the first field is read as any other.
  void SkipLeading(std::string_view bytes);
  // The next cell; false when the stream is exhausted.
  bool ParseNextCell();
  // The whole next line at once, each field a view of the parser's chunk, or of a buffer of its
  // own for a field with doubled quotes (valid until the next call of either), with CurrentRow
  // and CurrentCol as after ParseNextCell gave its last cell.
  // False, with nothing consumed, unless the last cell handed out ended its line and the next line
  // lies whole in the chunk without needing more than a plain split and unquoting; the caller
  // then reads on with ParseNextCell.
  bool TakeLine(std::vector<std::string_view>& fields);
  // The same, the fields held by the parser (LineFields) rather than copied out.
  bool TakeLine();
  // The fields of the line TakeLine gave; valid as the fields it copies out.
  std::span<const std::string_view> LineFields() const { return {FLine.data(), FLineFields}; }
  // After TakeLine gave a line: whether all its bytes are ASCII.
  bool LineAscii() const { return FLineAscii; }
  // After TakeLine gave a line: its bytes as read, without the line break (valid as its fields).
  std::string_view LineText() const { return {FLineStart, static_cast<size_t>(FPos - FLineStart)}; }
  // The current cell; valid until the next ParseNextCell.
  std::string_view CurrentCell() const { return FCell; }
  // The same as a string, for callers that keep it.
  const std::string& CurrentCellText() const {
    FCellCopy.assign(FCell);
    return FCellCopy;
  }
  // 0-based. Kept 64-bit so that an absurdly long file cannot overflow them.
  int64_t CurrentRow() const { return FCurrentRow; }
  int64_t CurrentCol() const { return FCurrentCol; }
  int64_t MaxCellsInLine() const { return FMaxCellsInLine; }
  // Whether a NUL byte was among the bytes read so far (checked per chunk, not per cell).
  bool SeenNul() const { return FSeenNul; }
  // With EndUnclosedQuoteAtLine: whether the cell ParseNextCell gave last opened with a quote
  // that the text never closes.
  bool CellUnclosed() const { return FCellUnclosed; }
  // Once ParseNextCell returned false: whether the text ended inside a line (its last line has no
  // line break), rather than after a line break or with no line at all.
  bool EndedInLine() const { return FEndedInLine; }
  // The bytes read from the source so far (once ParseNextCell returned false: all it held).
  int64_t BytesRead() const { return FChunkOffset + (FEnd - FChunk.data()); }

private:
  static constexpr size_t ChunkSize = 64 * 1024;

  // The current byte is *FPos while FPos < FEnd; FEOF once the stream has no more bytes.
  unsigned char Cur() const { return FEOF ? 0 : static_cast<unsigned char>(*FPos); }
  bool AtEOL() const { return !FEOF && (*FPos == '\r' || *FPos == '\n'); }
  void NextChar() {
    if (FEOF) return;
    if (++FPos == FEnd) Refill();
  }
  void Refill();
  void SkipEndOfLine();
  bool TakeWithinChunk();
  void ParseCell();
  void ParseUnquoted();
  void ParseQuoted();
  // For a quoted field that opened at the byte at openAt of the source: whether a closing quote
  // follows in the source after the chunk; the source's position is left as it was.
  bool ClosesAhead();
  // The field that opened with a quote at openAt never closes: it becomes the rest of its line,
  // and the reading goes on from the line break after it.
  void EndUnclosedQuote(int64_t openAt);

  // The cell under construction: the bytes [FMark, FOut) of the chunk, or FCellBuffer once
  // FSpilled. Keep adds the chunk bytes [from, to), which never lie before FOut.
  void Keep(char* from, char* to);
  void PutQuote();
  void PutLineEnding();
  void Spill();
  size_t CellSize() const;
  void TrimCellTo(size_t start);
  void AppendToBuffer(const char* from, const char* to);

  TStream* FSource = nullptr;
  std::vector<char> FChunk;
  char* FPos = nullptr;
  char* FEnd = nullptr;
  bool FEOF = true;
  int64_t FSourceLeft = -1; // bytes of the source not yet read; -1 when its size is unknown
  int64_t FSourceSize = -1; // -1 when unknown
  int64_t FChunkOffset = 0; // the source's position of the chunk's first byte
  bool FCellUnclosed = false;
  bool FEndedInLine = false;
  int64_t FCurrentRow = 0;
  int64_t FCurrentCol = -1;
  int64_t FMaxCellsInLine = 0;
  bool FSeenNul = false;
  bool FLineAscii = false;
  char* FLineStart = nullptr;
  char* FMark = nullptr;
  char* FOut = nullptr;
  bool FSpilled = false;
  std::string FCellBuffer;
  std::string_view FCell;
  struct TQuotedField {
    size_t Index;  // of the field in the line
    char* Closing; // its closing quote
  };
  std::vector<TQuotedField> FDoubled;  // the fields of a line that hold doubled quotes
  std::vector<char*> FPairs;           // the first quote of each doubled quote of the line
  std::vector<std::string_view> FLine; // the fields of the line taken, the first FLineFields
  size_t FLineFields = 0;
  std::vector<char> FUnescaped; // the fields of the line taken that held doubled quotes
  mutable std::string FCellCopy;
};
