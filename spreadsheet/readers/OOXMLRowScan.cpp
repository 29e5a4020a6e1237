#include "spreadsheet/readers/OOXMLRowScan.h"

#include "platform/rtl/Stream.h"
#include "platform/zip/ReadAhead.h"

#include <algorithm>
#include <string_view>

namespace {

// Element names as the sheet reader takes them: the local name or "x:" + local name.
bool IsName(std::string_view Name, std::string_view Local) {
  return Name == Local ||
         (Name.size() == Local.size() + 2 && Name.substr(0, 2) == "x:" && Name.substr(2) == Local);
}

class TScanner {
public:
  TsOOXMLRowScan Result;

  // False once the answer is known.
  bool Feed(const char* P, size_t N) {
    const char* End = P + N;
    while (P < End && !Finished) {
      switch (State) {
      case EState::Text: {
        // The texts between tags are mostly a few characters (cell values): a plain loop finds
        // the next tag sooner than a library search set up for long runs.
        const char* From = P;
        while (P < End && *P != '<')
          ++P;
        if (InShared && Shared.size() <= 10)
          Shared.append(From, std::min<size_t>(static_cast<size_t>(P - From), 11));
        if (P == End) return true;
        if (InShared) {
          InShared = false;
          OnSharedIndex();
        }
        ++P;
        State = EState::Tag;
        Tag.clear();
        Quote = 0;
        break;
      }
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
  bool FindTagEnd(const char*& P, const char* End) {
    for (; P < End; ++P) {
      const char C = *P;
      if (Quote) {
        if (C == Quote) Quote = 0;
      } else if (C == '>') {
        return true;
      } else if (C == '"' || C == '\'') {
        Quote = C;
      }
    }
    return false;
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
      if (!(Found & 1) && KeyText == Name) {
        Value = std::string_view(Text, static_cast<size_t>(P - Text));
        Found |= 1;
      } else if (!(Found & 2) && !Name2.empty() && KeyText == Name2) {
        Value2 = std::string_view(Text, static_cast<size_t>(P - Text));
        Found |= 2;
      }
      if (Found == (Name2.empty() ? 1 : 3)) return Found;
      ++P;
    }
  }

  // The text of a shared-string cell's value, as the sheet reader would take it for an index.
  // Anything but plain digits (spaces, references, character data) is left to a whole read.
  void OnSharedIndex() {
    uint64_t Index = 0;
    if (Shared.size() > 10 || !Digits(Shared, Index)) return Stop("a shared-string index is unusual");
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
        SharedCell = (Found & 2) && Type == "s";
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
