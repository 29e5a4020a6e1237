#include "spreadsheet/readers/OOXMLRowScan.h"

#include "platform/rtl/Stream.h"
#include "platform/zip/ReadAhead.h"

#include <algorithm>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Equal texts, compared in place: the names compared here are a few letters, and the look
// compares several for every cell of the part.
inline bool Same(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I]) return false;
  return true;
}

// Element names as the sheet reader takes them: the local name or "x:" + local name.
inline bool IsName(std::string_view Name, std::string_view Local) {
  return Same(Name, Local) ||
         (Name.size() == Local.size() + 2 && Name[0] == 'x' && Name[1] == ':' && Same(Name.substr(2), Local));
}

// The texts and tags of a sheet's rows are runs of a few to a few dozen bytes: the byte that ends
// a run is looked for sixteen bytes at a time where the bytes are there.

// The first C from P on, End when there is none.
inline const char* FindByte(const char* P, const char* End, char C) {
#if defined(__SSE2__)
  const __m128i Want = _mm_set1_epi8(C);
  while (End - P >= 16) {
    const int Mask =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), Want));
    if (Mask) return P + __builtin_ctz(static_cast<unsigned>(Mask));
    P += 16;
  }
#endif
  while (P < End && *P != C)
    ++P;
  return P;
}

// The first mark that ends a run of a tag's text from P on (its end '>', or a quote that opens a
// value), End when there is none.
inline const char* FindTagMark(const char* P, const char* End) {
#if defined(__SSE2__)
  const __m128i Gt = _mm_set1_epi8('>'), Double = _mm_set1_epi8('"'), Single = _mm_set1_epi8('\'');
  while (End - P >= 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const int Mask = _mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(V, Gt), _mm_or_si128(_mm_cmpeq_epi8(V, Double), _mm_cmpeq_epi8(V, Single))));
    if (Mask) return P + __builtin_ctz(static_cast<unsigned>(Mask));
    P += 16;
  }
#endif
  while (P < End && *P != '>' && *P != '"' && *P != '\'')
    ++P;
  return P;
}

class TScanner {
public:
  TsOOXMLRowScan Result;

  // False once the answer is known.
  bool Feed(const char* P, size_t N) {
    const char* End = P + N;
    while (P < End && !Finished) {
      switch (State) {
      case EState::Text:
        // From text to tag to text without leaving this loop, as long as each tag lies whole in
        // the buffer (nearly all do); the rest take the general way of the states.
        for (;;) {
          // The texts between tags are mostly a few characters (cell values): a search inline
          // finds the next tag sooner than a library call set up for long runs.
          const char* From = P;
          P = FindByte(P, End, '<');
          if (InShared && Shared.size() <= 10)
            Shared.append(From, std::min<size_t>(static_cast<size_t>(P - From), 11));
          if (P == End) return true;
          if (InShared) {
            InShared = false;
            OnSharedIndex();
            if (Finished) return false;
          }
          ++P;
          Quote = 0;
          if (Place == EPlace::Rows && Depth == 3 && PlainCell(P, End)) {
            if (Finished) return false;
            continue;
          }
          if (P < End && *P != '!' && *P != '?') {
            const char* Start = P;
            if (!FindTagEnd(P, End)) {
              State = EState::Tag;
              Tag.assign(Start, P);
              return true;
            }
            TagText = std::string_view(Start, static_cast<size_t>(P - Start));
            ++P;
            OnTag();
            if (Finished) return false;
            continue;
          }
          State = EState::Tag;
          Tag.clear();
          break;
        }
        break;
      case EState::Tag:
        // Most tags end inside the buffer: they are looked at where they lie, without a copy.
        // Those that begin like a comment, character data or an instruction, or run on into
        // the next buffer, take the careful way below.
        if (Tag.empty() && *P != '!' && *P != '?') {
          const char* Start = P;
          if (FindTagEnd(P, End)) {
            TagText = std::string_view(Start, static_cast<size_t>(P - Start));
            ++P;
            State = EState::Text;
            OnTag();
            break;
          }
          Tag.assign(Start, P);
          break;
        }
        for (; P < End; ++P) {
          char C = *P;
          if (Quote) {
            if (C == Quote) Quote = 0;
          } else if (C == '"' || C == '\'') {
            Quote = C;
          } else if (C == '>') {
            ++P;
            State = EState::Text;
            TagText = Tag;
            OnTag();
            break;
          }
          Tag.push_back(C);
          // Comments, character data and instructions end with their own marks.
          if (Tag.size() == 3 && Tag == "!--") {
            State = EState::Skip, Closing = "-->", Matched = 0;
            ++P;
            break;
          }
          if (Tag.size() == 8 && Tag == "![CDATA[") {
            State = EState::Skip, Closing = "]]>", Matched = 0;
            ++P;
            break;
          }
          if (Tag.size() == 1 && Tag == "?") {
            State = EState::Skip, Closing = "?>", Matched = 0;
            ++P;
            break;
          }
        }
        break;
      case EState::Skip:
        for (; P < End; ++P) {
          if (*P == Closing[Matched]) {
            if (++Matched == Closing.size()) {
              ++P;
              State = EState::Text;
              break;
            }
          } else {
            Matched = *P == Closing[0] ? 1 : 0;
          }
        }
        break;
      }
    }
    return !Finished;
  }

  void End() {
    if (Finished) return;
    if (Place == EPlace::Before) return Stop("the part has no rows");
    if (Place == EPlace::Rows) return Stop("the rows do not end");
    Result.InOrder = true;
  }

private:
  enum class EState { Text, Tag, Skip };
  enum class EPlace { Before, Rows, After };

  // Moves P to the '>' that ends the tag, outside quotes, or to End (the quote state carries on).
  // Runs from mark to mark: most of a tag is names and values with no mark in them.
  bool FindTagEnd(const char*& P, const char* End) {
    for (;;) {
      if (Quote) {
        P = FindByte(P, End, Quote);
        if (P == End) return false;
        Quote = 0;
        ++P;
      }
      P = FindTagMark(P, End);
      if (P == End) return false;
      if (*P == '>') return true;
      Quote = *P++;
    }
  }

  void Stop(const char* Why) {
    Result.InOrder = false;
    Result.Why = Why;
    Finished = true;
  }

  static bool Space(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

  // The value of attribute Name in the tag, false when absent. One pass over the tag: this runs
  // for every row and cell of the part.
  bool Attribute(std::string_view Name, std::string_view& Value) const {
    return Attributes(Name, Value, {}, Value) & 1;
  }

  // The values of two attributes in one pass: bit 0 set when the first is there, bit 1 when the
  // second is.
  int Attributes(std::string_view Name, std::string_view& Value, std::string_view Name2,
                 std::string_view& Value2) const {
    int Found = 0;
    const char* P = TagText.data();
    const char* const E = P + TagText.size();
    while (P < E && !Space(*P))
      ++P;
    for (;;) {
      while (P < E && Space(*P))
        ++P;
      const char* Key = P;
      while (P < E && *P != '=')
        ++P;
      if (P == E) return Found;
      const char* KeyEnd = P;
      while (KeyEnd > Key && Space(KeyEnd[-1]))
        --KeyEnd;
      while (P < E && *P != '"' && *P != '\'')
        ++P;
      if (P == E) return Found;
      const char Quote = *P++;
      const char* Text = P;
      while (P < E && *P != Quote)
        ++P;
      if (P == E) return Found;
      const std::string_view KeyText(Key, static_cast<size_t>(KeyEnd - Key));
      if (!(Found & 1) && Same(KeyText, Name)) {
        Value = std::string_view(Text, static_cast<size_t>(P - Text));
        Found |= 1;
      } else if (!(Found & 2) && !Name2.empty() && Same(KeyText, Name2)) {
        Value2 = std::string_view(Text, static_cast<size_t>(P - Text));
        Found |= 2;
      }
      if (Found == (Name2.empty() ? 1 : 3)) return Found;
      ++P;
    }
  }

  // The text of a shared-string cell's value, as the sheet reader would take it for an index.
  // Anything but plain digits (spaces, references, character data) is left to a whole read.
  void OnSharedIndex() { OnSharedIndex(Shared); }
  void OnSharedIndex(std::string_view Text) {
    uint64_t Index = 0;
    if (Text.size() > 10 || !Digits(Text, Index)) return Stop("a shared-string index is unusual");
    Result.LastShared = std::max(Result.LastShared, static_cast<int64_t>(Index));
  }

  static std::string_view NameOf(std::string_view Tag) {
    size_t N = 0;
    while (N < Tag.size() && !Space(Tag[N]) && Tag[N] != '/')
      ++N;
    return Tag.substr(0, N);
  }

  static bool Digits(std::string_view S, uint64_t& V) {
    if (S.empty() || S.size() > 10) return false;
    V = 0;
    for (char C : S) {
      if (C < '0' || C > '9') return false;
      V = V * 10 + static_cast<uint64_t>(C - '0');
    }
    return true;
  }

  static bool CellRef(std::string_view S, uint64_t& Row, uint64_t& Col) {
    size_t I = 0;
    if (I < S.size() && S[I] == '$') ++I;
    uint64_t C = 0;
    size_t Letters = 0;
    for (; I < S.size(); ++I) {
      char Ch = S[I];
      if (Ch >= 'a' && Ch <= 'z') Ch = static_cast<char>(Ch - 32);
      if (Ch < 'A' || Ch > 'Z') break;
      C = C * 26 + static_cast<uint64_t>(Ch - 'A' + 1);
      if (++Letters > 4) return false;
    }
    if (Letters == 0) return false;
    if (I < S.size() && S[I] == '$') ++I;
    if (!Digits(S.substr(I), Row) || Row == 0) return false;
    Row -= 1;
    Col = C - 1;
    return true;
  }

  // A cell in the plain form that nearly every writer gives, <c r="B7" s="1" t="s"><v>12</v></c>,
  // with At just past its '<': taken in one pass, to the same outcome as the general way of the
  // states (OnTag for each tag, the index of a shared text). Anything else, or a cell that runs on
  // into the next buffer, is left to the general way untouched (false). The value and the cell's
  // end are taken only where they follow in that form; otherwise the general way goes on inside
  // the cell.
  bool PlainCell(const char*& At, const char* End) {
    const char* P = At;
    if (End - P < 2 || P[0] != 'c' || P[1] != ' ') return false;
    P += 2;
    std::string_view Ref, Type;
    bool HasRef = false, HasType = false;
    for (;;) {
      const char* Key = P;
      while (P < End && ((*P >= 'a' && *P <= 'z') || (*P >= 'A' && *P <= 'Z') || *P == ':'))
        ++P;
      if (P == Key || End - P < 2 || P[0] != '=' || (P[1] != '"' && P[1] != '\'')) return false;
      const std::string_view KeyText(Key, static_cast<size_t>(P - Key));
      const char Mark = P[1];
      P += 2;
      const char* Value = P;
      P = FindByte(P, End, Mark);
      if (P == End) return false;
      // The first of each counts, as in Attributes.
      if (!HasRef && Same(KeyText, "r")) {
        Ref = std::string_view(Value, static_cast<size_t>(P - Value));
        HasRef = true;
      } else if (!HasType && Same(KeyText, "t")) {
        Type = std::string_view(Value, static_cast<size_t>(P - Value));
        HasType = true;
      }
      if (++P == End) return false;
      if (*P != ' ') break;
      ++P;
    }
    const bool Empty = *P == '/';
    if (Empty && (++P == End || *P != '>')) return false;
    if (*P != '>') return false;
    At = ++P;
    // The cell's start tag, as OnTag takes it at its depth.
    if (!Empty) ++Depth;
    uint64_t Row = static_cast<uint64_t>(Result.LastRow), Col = NextCol;
    if (HasRef && !CellRef(Ref, Row, Col)) {
      Stop("a cell reference is unusual");
      return true;
    }
    SharedCell = HasType && Type.size() == 1 && Type[0] == 's';
    if (static_cast<int64_t>(Row) != Result.LastRow) {
      Stop("a cell names another row than its own");
      return true;
    }
    NextCol = Col + 1;
    if (Empty) return true;
    Result.LastCol = std::max(Result.LastCol, static_cast<int64_t>(Col));
    Result.LastValueRow = Result.LastRow;
    // Its value and its end: <v>text</v></c>.
    constexpr std::string_view Close = "</v></c>";
    if (End - P < 3 || P[0] != '<' || P[1] != 'v' || P[2] != '>') return true;
    const char* Text = P + 3;
    const char* Lt = FindByte(Text, End, '<');
    if (static_cast<size_t>(End - Lt) < Close.size() || !Same(std::string_view(Lt, Close.size()), Close))
      return true;
    if (SharedCell) {
      OnSharedIndex(std::string_view(Text, static_cast<size_t>(Lt - Text)));
      if (Finished) return true;
    }
    --Depth;
    At = Lt + Close.size();
    return true;
  }

  void OnTag() {
    const std::string_view Tag = TagText;
    if (Tag.empty()) return;
    if (Tag[0] == '!') return Stop("the part declares a document type");
    const bool EndTag = Tag[0] == '/';
    const bool Empty = !EndTag && Tag.back() == '/';
    // Inside the rows only the row and cell elements and the end of the rows matter: the
    // names of the rest (values, most end tags) are not even looked at.
    if (EndTag) {
      --Depth;
      if (Place == EPlace::Rows && Depth == 1 && IsName(NameOf(Tag.substr(1)), "sheetData"))
        Place = EPlace::After;
      return;
    }
    const int At = Depth;
    if (!Empty) ++Depth;
    if (Place == EPlace::Rows && At > 3) {
      // A shared-string cell's value: an index past the table fails a whole read, so the
      // import must know of it before it takes a row.
      if (At == 4 && SharedCell && IsName(NameOf(Tag), "v")) {
        if (Empty) return Stop("a shared-string index is unusual");
        InShared = true;
        Shared.clear();
      }
      return;
    }
    const std::string_view Name = NameOf(Tag);
    switch (Place) {
    case EPlace::Before:
      if (IsName(Name, "sheetData")) {
        if (At != 1) return Stop("the rows are not where the sheet keeps them");
        if (Empty) return Stop("the part has no rows");
        Place = EPlace::Rows;
      }
      break;
    case EPlace::Rows:
      if (At == 2) {
        if (!IsName(Name, "row")) break;
        std::string_view R;
        uint64_t Row = NextRow;
        if (Attribute("r", R)) {
          if (!Digits(R, Row) || Row == 0) return Stop("a row number is unusual");
          Row -= 1;
        }
        if (static_cast<int64_t>(Row) <= Result.LastRow) return Stop("the rows are not in ascending order");
        Result.LastRow = static_cast<int64_t>(Row);
        NextRow = Row + 1;
        NextCol = 0;
      } else if (At == 3) {
        SharedCell = false;
        if (!IsName(Name, "c")) break;
        std::string_view Ref, Type;
        uint64_t Row = static_cast<uint64_t>(Result.LastRow), Col = NextCol;
        const int Found = Attributes("r", Ref, "t", Type);
        if ((Found & 1) && !CellRef(Ref, Row, Col)) return Stop("a cell reference is unusual");
        SharedCell = (Found & 2) && Type.size() == 1 && Type[0] == 's';
        if (static_cast<int64_t>(Row) != Result.LastRow) return Stop("a cell names another row than its own");
        NextCol = Col + 1;
        // An empty element holds no value; anything else may.
        if (!Empty) {
          Result.LastCol = std::max(Result.LastCol, static_cast<int64_t>(Col));
          Result.LastValueRow = Result.LastRow;
        }
      }
      break;
    case EPlace::After:
      // What the sheet reader applies to rows read earlier, or reads again whole.
      for (const char* Later : {"hyperlinks", "sheetData", "dimension", "cols", "sheetFormatPr"})
        if (IsName(Name, Later)) return Stop("the part changes its rows after them");
      break;
    }
  }

  EState State = EState::Text;
  EPlace Place = EPlace::Before;
  std::string Tag;          // a tag that runs on from one buffer into the next
  std::string_view TagText; // the tag being looked at, without '<' and '>'
  char Quote = 0;
  std::string_view Closing;
  size_t Matched = 0;
  int Depth = 0; // open elements; the root is at 0
  uint64_t NextRow = 0, NextCol = 0;
  bool Finished = false;
  bool SharedCell = false; // the cell being looked at names a shared string
  bool InShared = false;   // the text being looked at is its index
  std::string Shared;      // ... as far as it has come (enough of it to tell)
};

} // namespace

TsOOXMLRowScan ScanOOXMLSheetText(std::string_view Text, size_t Piece) {
  TScanner Scanner;
  Piece = std::max<size_t>(Piece, 1);
  for (size_t At = 0; At < Text.size(); At += Piece)
    if (!Scanner.Feed(Text.data() + At, std::min(Piece, Text.size() - At))) return Scanner.Result;
  Scanner.End();
  return Scanner.Result;
}

TsOOXMLRowScan ScanOOXMLSheetRows(const std::string& FileName, const std::string& PartName,
                                  const platform::zip::ZipLimits& Limits, const std::atomic<bool>* Stop) {
  // Read from the file as the part is inflated, like the reader does: the package is never
  // held whole.
  TFileStream File(FileName, fmOpenRead | fmShareDenyNone);
  platform::zip::Archive Archive(
      platform::zip::Archive::File{FileName, static_cast<uint64_t>(std::max<int64_t>(File.GetSize(), 0))},
      Limits);
  TScanner Scanner;
  auto Entry = Archive.Open(PartName, platform::zip::EntryUse::Streamed);
  if (!Entry) {
    Scanner.Result.Why = "the part is missing";
    return Scanner.Result;
  }
  // Inflating a part costs about as much as looking it over: on a thread of its own it goes on
  // beside the look, which then ends in the time of the slower of the two.
  platform::zip::ReadAhead Pieces(*Entry);
  for (;;) {
    if (Stop && Stop->load(std::memory_order_relaxed)) {
      Scanner.Result.InOrder = false;
      Scanner.Result.Why = "the look was stopped";
      return Scanner.Result;
    }
    const std::string_view Piece = Pieces.Take();
    if (Piece.empty()) break;
    if (!Scanner.Feed(Piece.data(), Piece.size())) return Scanner.Result;
  }
  Scanner.End();
  return Scanner.Result;
}
