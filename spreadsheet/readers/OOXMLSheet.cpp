// Shared strings, rows, columns and cells of the Office Open XML reader. The rows of a sheet
// and the items of the shared-string table are streamed: each arrives as one small subtree.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/ThreadAnnotations.h"
#include "platform/xml/Parser.h"
#include "platform/xml/TreeBuilder.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/StableArray.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"
#include "spreadsheet/readers/OOXMLCommon.h"
#include "spreadsheet/readers/OOXMLReader.h"

using platform::xml::Node;

namespace {

// The text of a value or text element as spreadsheet programs read it: its text and CDATA up to
// its first child element, comments left out ("1<!--x-->2" is 12, CDATA is text like any other).
std::string NodeText(const Node* node) {
  std::string text;
  for (const Node* c = node ? node->FirstChild() : nullptr; c && !c->IsElement(); c = c->NextSibling())
    if (c->Type() != platform::xml::NodeType::Comment) text += c->Value();
  return text;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// "B12" or "$B$12" into 0-based row and column; false when the text is no cell reference.
bool ParseA1(std::string_view s, uint32_t& row, uint32_t& col) {
  size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  uint64_t c = 0;
  size_t letters = 0;
  while (i < s.size()) {
    char ch = s[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + static_cast<uint64_t>(ch - 'A' + 1);
    if (++letters > 4) return false;
    ++i;
  }
  if (letters == 0) return false;
  if (i < s.size() && s[i] == '$') ++i;
  uint64_t r = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    r = r * 10 + static_cast<uint64_t>(s[i] - '0');
    if (++digits > 10) return false;
  }
  if (digits == 0 || r == 0 || r > 0xFFFFFFFFull) return false;
  row = static_cast<uint32_t>(r - 1);
  col = static_cast<uint32_t>(c - 1);
  return true;
}

bool FastInt(std::string_view s, int& v) {
  // Up to nine digits cannot overflow: the style and string indexes of every cell are such.
  if (!s.empty() && s.size() <= 9) {
    int n = 0;
    size_t i = 0;
    for (; i < s.size() && static_cast<unsigned>(s[i] - '0') < 10; ++i)
      n = n * 10 + (s[i] - '0');
    if (i == s.size()) {
      v = n;
      return true;
    }
  }
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}

// A plain decimal ("-1047.29", "40922.09165509259") read to exactly the double from_chars
// gives, at a fraction of its cost (most number cells are such texts): a mantissa up to 2^53
// and a power of ten up to 10^22 are both exact doubles, so their one division rounds to the
// nearest double. Anything else (more digits, an exponent, no digit on either side of the
// point) returns false and is left to from_chars.
bool PlainDecimal(std::string_view s, double& number) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = s.data();
  const char* const end = p + s.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int digits = 0;
  auto take = [&] {
    const char* from = p;
    for (; p < end && static_cast<unsigned>(*p - '0') < 10 && digits < 19; ++p, ++digits)
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    return p - from;
  };
  if (take() == 0) return false;
  ptrdiff_t fraction = 0;
  if (p < end && *p == '.') {
    ++p;
    fraction = take();
    if (fraction == 0) return false;
  }
  if (p != end || mantissa > (uint64_t(1) << 53) || fraction > 22) return false;
  const double v = static_cast<double>(mantissa) / kPowers[fraction];
  number = negative ? -v : v;
  return true;
}

int ToIntFast(std::string_view s) {
  int v = 0;
  if (FastInt(s, v)) return v;
  return platform::rtl::StrToInt(s);
}

// ISO 8601 "2024-03-01", "2024-03-01T13:45:10.5", "13:45:00" (time only); a trailing "Z" or
// zone offset is accepted and ignored.
bool ParseIsoDateTime(std::string_view s, double& value) {
  auto num = [&](size_t& i, size_t count, int& out) {
    if (i + count > s.size()) return false;
    out = 0;
    for (size_t k = 0; k < count; ++k) {
      char ch = s[i + k];
      if (ch < '0' || ch > '9') return false;
      out = out * 10 + (ch - '0');
    }
    i += count;
    return true;
  };
  size_t i = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  double frac = 0;
  bool hasDate = s.size() >= 10 && s[4] == '-';
  double date = 0;
  if (hasDate) {
    if (!num(i, 4, y) || s[i++] != '-' || !num(i, 2, mo) || i >= s.size() || s[i++] != '-' || !num(i, 2, d))
      return false;
    TDateTime dt;
    if (!TryEncodeDate(y, mo, d, dt)) return false;
    date = dt;
    if (i == s.size()) {
      value = date;
      return true;
    }
    if (s[i] != 'T' && s[i] != ' ') return false;
    ++i;
  }
  if (!num(i, 2, h) || i >= s.size() || s[i++] != ':' || !num(i, 2, mi)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!num(i, 2, sec)) return false;
    if (i < s.size() && s[i] == '.') {
      size_t start = i;
      ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
      double f = 0;
      std::from_chars(s.data() + start, s.data() + i, f);
      frac = f;
    }
  }
  if (i < s.size() && s[i] == 'Z')
    ++i;
  else if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    i = s.size();
  if (i != s.size() || h > 24 || mi > 59 || sec > 59) return false;
  value = date + (h * 3600.0 + mi * 60.0 + sec + frac) / 86400.0;
  return true;
}

// Inflates the entry straight into the parser's own buffer: the text of a large part is not
// copied once more on its way in. Inflate keeps its 32 KiB window by copying it once per call:
// larger pieces copy less. Ends early once stop (if given) is set.
void FeedInflated(platform::xml::Parser& parser, platform::zip::EntryReader& entry,
                  const std::atomic<bool>* stop = nullptr) {
  constexpr std::size_t kPiece = 262144;
  while (!stop || !stop->load(std::memory_order_relaxed)) {
    char* room = parser.Buffer(kPiece);
    const std::size_t n = entry.Read(room, kPiece);
    if (n == 0) break;
    parser.FeedBuffer(n);
  }
}

} // namespace

// ---- shared strings -----------------------------------------------------------------------------

namespace {
// Whether the NUL-terminated text equals text (without measuring it first: it is compared for
// every element and attribute of the sheet data).
bool SameText(const char* s, std::string_view text) {
  for (char c : text)
    if (*s++ != c) return false; // stops at the NUL, which no name contains
  return *s == '\0';
}

// Whether an element name read as an event is local or "x:" + local.
bool IsName(const char* name, std::string_view local) {
  return SameText(name, local) || (name[0] == 'x' && name[1] == ':' && SameText(name + 2, local));
}
} // namespace

// ---- the shared-string table, read on a thread of its own ----------------------------------------

namespace {

// The runs of formatting of a shared string: where each starts (1-based character) and its
// font element as parse events, kept until the sheet's thread makes the fonts (they go into the
// workbook from that thread alone, in the table's order). The elements lie back to back in one
// buffer, so that a run costs about the bytes of its element. Names, attribute values and
// texts hold no NUL (XML has none), which ends each of them here.
class RecordedRuns : public platform::xml::EventHandler {
public:
  // The events of the font element of the run being read.
  void OnStartElement(const char* name, const char* const* atts) override {
    Put('S', name);
    for (; *atts; atts += 2) {
      Put('A', atts[0]);
      Put('V', atts[1]);
    }
  }
  void OnEndElement() override { bytes_ += 'E'; }
  void OnLeaf(platform::xml::NodeType type, std::string_view value) override {
    Put(type == platform::xml::NodeType::CData     ? 'D'
        : type == platform::xml::NodeType::Comment ? 'C'
                                                   : 'T',
        value);
  }
  // The same events from an element of a tree.
  void Record(const Node* node) {
    if (!node->IsElement()) {
      OnLeaf(node->Type(), node->Value());
      return;
    }
    Put('S', node->Name());
    for (const platform::xml::Attribute& a : node->Attributes()) {
      Put('A', a.name);
      Put('V', a.value);
    }
    for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
      Record(c);
    bytes_ += 'E';
  }
  // The element recorded since the last run is the font of a run starting at firstIndex, or,
  // dropped, of none.
  void EndRun(int32_t firstIndex) {
    firstIndexes_.push_back(firstIndex);
    ends_.push_back(bytes_.size());
  }
  void DropRun() { bytes_.resize(ends_.empty() ? 0 : ends_.back()); }
  size_t Count() const { return ends_.size(); }
  int32_t FirstIndex(size_t run) const { return firstIndexes_[run]; }
  void Clear() {
    bytes_.clear();
    firstIndexes_.clear();
    ends_.clear();
  }
  // Builds the font element of a run again.
  void Replay(size_t run, platform::xml::EventHandler& to) const {
    const char* p = bytes_.data() + (run == 0 ? 0 : ends_[run - 1]);
    const char* const end = bytes_.data() + ends_[run];
    std::vector<const char*> atts;
    while (p < end) {
      const char kind = *p++;
      if (kind == 'E') {
        to.OnEndElement();
        continue;
      }
      const char* text = p;
      p += std::strlen(p) + 1;
      if (kind == 'S') {
        atts.clear();
        while (p < end && *p == 'A') {
          atts.push_back(p + 1);
          p += std::strlen(p) + 1;
          atts.push_back(p + 1); // the value ('V') follows its name
          p += std::strlen(p) + 1;
        }
        atts.push_back(nullptr);
        to.OnStartElement(text, atts.data());
      } else {
        to.OnLeaf(kind == 'D'   ? platform::xml::NodeType::CData
                  : kind == 'C' ? platform::xml::NodeType::Comment
                                : platform::xml::NodeType::Text,
                  std::string_view(text, static_cast<size_t>(p - 1 - text)));
      }
    }
  }

private:
  void Put(char kind, std::string_view text) {
    bytes_ += kind;
    bytes_.append(text.data(), text.size());
    bytes_ += '\0';
  }
  std::string bytes_;
  std::vector<int32_t> firstIndexes_;
  std::vector<size_t> ends_; // where each run's element ends in bytes_
};

} // namespace

// The table of a workbook's shared strings, read on a thread of its own from the moment the
// styles are known, while the sheet's thread reads the rows: its items are published one by one
// (writers number the strings in the order of their first use, so a row practically never waits
// for one). The texts go into the workbook's pool, shared by both threads meanwhile.
class TsSpreadOOXMLReader::SharedTable {
public:
  struct PendingItem {
    uint32_t Index = 0;
    RecordedRuns Runs;
  };

  SharedTable(TsStringPool& pool, std::unique_ptr<platform::zip::Archive> archive, int maxRuns)
      : Pool(pool), Archive(std::move(archive)), MaxRuns(maxRuns) {}
  ~SharedTable() {
    if (!Thread.joinable()) return;
    Stop.store(true, std::memory_order_relaxed);
    Thread.join();
  }

  // The thread's work: the whole part, then the end (with its error, if any) published.
  void Read();
  void ReadTree(const Node* si);
  // The font element recorded last ends a run, after the text so far.
  void AddRun(std::string_view textSoFar, RecordedRuns& runs);
  void AddItem(std::string_view text, RecordedRuns& runs);

  TsStringPool& Pool;
  std::unique_ptr<platform::zip::Archive> Archive; // the table's own reader of the package
  const int MaxRuns;
  TsStableArray<PooledString, 12> Items; // appended by the table's thread
  std::atomic<bool> Stop{false};         // set by the sheet's thread: the read is abandoned
  // The item the sheet's thread waits for (none: the largest value): it is woken only once
  // that item is there, not for each one before it.
  std::atomic<uint64_t> WaitingFor{UINT64_MAX};
  std::atomic<bool> Ended{false}; // Error is set, and Items whole unless it is
  std::exception_ptr Error;
  std::atomic<size_t> PendingCount{0}; // items in Pending
  platform::rtl::Mutex Mutex;          // for Pending and the waits
  std::condition_variable Grown;
  // The runs of the items published, fonts not made yet.
  std::vector<PendingItem> Pending GUARDED_BY(Mutex);
  std::thread Thread;
};

// The items of the shared-string table read straight from the parse events, the text going
// into the pool without a tree or a string of its own per item: a table of distinct texts
// has as many items as the sheet has rows. What it reads is what ReadTree reads from the tree
// of the item, in document order: a "t" child gives the text (replacing what came before), the
// "t" of each run adds to it, a run's "rPr" starts a run of formatting, and everything else
// (phonetic runs included) does not count.
class TsSpreadOOXMLReader::StringEvents : public platform::xml::EventHandler {
public:
  explicit StringEvents(SharedTable& table) : table_(table) {}

  void OnStartElement(const char* name, const char* const* atts) override {
    const Kind parent = open_.empty() ? Kind::Table : open_.back();
    Kind kind = Kind::Other;
    switch (parent) {
    case Kind::Table:
      if (IsName(name, "si")) {
        kind = Kind::Item;
        text_.clear();
        runs_.Clear();
      }
      break;
    case Kind::Item:
      if (IsName(name, "t")) {
        kind = Kind::Text;
        text_.clear();
      } else if (IsName(name, "r")) {
        kind = Kind::Run;
      }
      break;
    case Kind::Run:
      if (IsName(name, "t")) {
        kind = Kind::Text;
      } else if (IsName(name, "rPr")) {
        kind = Kind::Font;
      }
      break;
    case Kind::Text:
      inText_ = false; // text after a child element does not count
      break;
    case Kind::Font:
    case Kind::InFont:
      kind = Kind::InFont;
      break;
    case Kind::Other:
      break;
    }
    if (kind == Kind::Text) {
      inText_ = true;
      textStart_ = text_.size();
    }
    if (kind == Kind::Font || kind == Kind::InFont) runs_.OnStartElement(name, atts);
    open_.push_back(kind);
  }

  void OnEndElement() override {
    const Kind kind = open_.back();
    open_.pop_back();
    if (kind == Kind::Font || kind == Kind::InFont) runs_.OnEndElement();
    if (kind == Kind::Text) ooxml::DecodeEscapes(text_, textStart_);
    if (kind == Kind::Font)
      table_.AddRun(text_, runs_);
    else if (kind == Kind::Item)
      table_.AddItem(text_, runs_);
  }

  void OnLeaf(platform::xml::NodeType type, std::string_view value) override {
    if (open_.empty()) return;
    const Kind parent = open_.back();
    if (parent == Kind::Font || parent == Kind::InFont)
      runs_.OnLeaf(type, value);
    else if (parent == Kind::Text && inText_ && type != platform::xml::NodeType::Comment)
      text_.append(value);
  }

private:
  enum class Kind : uint8_t { Table, Item, Text, Run, Font, InFont, Other };

  SharedTable& table_;
  std::vector<Kind> open_; // kinds of the open elements inside the table, innermost last
  std::string text_;       // the item's text so far (kept from item to item for its memory)
  RecordedRuns runs_;      // the item's runs so far
  bool inText_ = false;    // the open text element has no child element yet
  size_t textStart_ = 0;   // where the open text element's text begins in text_
};

class TsSpreadOOXMLReader::StringStreamer : public platform::xml::StreamHandler {
  static constexpr uint64_t kMostStringsReserved = uint64_t(1) << 22;

public:
  StringStreamer(SharedTable& table, std::uint64_t compressedSize)
      : table_(table), compressedSize_(compressedSize) {}
  void OnContainerStart(const Node& container) override {
    const Node* parent = container.Parent();
    if (!parent || parent->Type() != platform::xml::NodeType::Document) return;
    tableElement_ = &container;
    // The table says how many items follow: room for them is made at once instead of the
    // pool growing step by step. The count is the file's word, so it is believed only as far
    // as the part's compressed size could hold that many items, and never past a few million
    // (the pool's slot table lies in huge pages, which a false count would fill one string at a
    // time): a longer table grows as it is read.
    uint64_t count = 0;
    const std::string unique = GetAttrValue(&container, "uniqueCount");
    const std::string declared = unique.empty() ? GetAttrValue(&container, "count") : unique;
    std::from_chars(declared.data(), declared.data() + declared.size(), count);
    count = std::min<uint64_t>({count, (compressedSize_ + 1) * 16, kMostStringsReserved});
    table_.Pool.Reserve(static_cast<size_t>(count));
  }
  platform::xml::EventHandler* EventsFor(const Node& container) override {
    return &container == tableElement_ ? &items_ : nullptr;
  }
  void OnItem(const Node&, const Node&, std::size_t) override {
    // Items of a table that is not the document element are not read.
  }

private:
  SharedTable& table_;
  std::uint64_t compressedSize_;
  const Node* tableElement_ = nullptr;
  StringEvents items_{table_};
};

void TsSpreadOOXMLReader::SharedTable::Read() {
  try {
    auto entry = Archive->Open("xl/sharedStrings.xml");
    if (entry) {
      platform::xml::ParseOptions options;
      options.streamContainers = {"sst", "x:sst"};
      StringStreamer streamer(*this, entry->CompressedSize());
      platform::xml::Parser parser(options, &streamer);
      FeedInflated(parser, *entry, &Stop);
      if (!Stop.load(std::memory_order_relaxed)) {
        platform::xml::Document doc = parser.Finish();
        // A document element of another name was built whole: its items are read here.
        if (const Node* root = doc.DocumentElement())
          for (const Node* c = root->FirstChild(); c; c = c->NextSibling())
            if (ooxml::Is(c, "si")) ReadTree(c);
      }
    }
  } catch (...) {
    Error = std::current_exception();
  }
  platform::rtl::MutexLock hold(Mutex);
  Ended.store(true, std::memory_order_release);
  Grown.notify_all();
}

void TsSpreadOOXMLReader::SharedTable::ReadTree(const Node* si) {
  std::string text;
  RecordedRuns runs;
  for (const Node* c = si->FirstChild(); c; c = c->NextSibling()) {
    if (ooxml::Is(c, "t")) {
      text = NodeText(c);
      ooxml::DecodeEscapes(text);
    } else if (ooxml::Is(c, "r")) {
      for (const Node* rc = c->FirstChild(); rc; rc = rc->NextSibling()) {
        if (ooxml::Is(rc, "t")) {
          const size_t start = text.size();
          text += NodeText(rc);
          ooxml::DecodeEscapes(text, start);
        } else if (ooxml::Is(rc, "rPr")) {
          runs.Record(rc);
          AddRun(text, runs);
        }
      }
    }
  }
  AddItem(text, runs);
}

void TsSpreadOOXMLReader::SharedTable::AddRun(std::string_view textSoFar, RecordedRuns& runs) {
  if (static_cast<int>(runs.Count()) >= MaxRuns)
    runs.DropRun();
  else
    runs.EndRun(static_cast<int32_t>(Utf8Length(textSoFar) + 1));
}

void TsSpreadOOXMLReader::SharedTable::AddItem(std::string_view text, RecordedRuns& runs) {
  const uint32_t index = static_cast<uint32_t>(Items.Size());
  const bool hasRuns = runs.Count() > 0;
  if (hasRuns) {
    // Queued before the item is published, so that whoever sees the item finds its runs.
    platform::rtl::MutexLock hold(Mutex);
    Pending.push_back(PendingItem{index, std::move(runs)});
    PendingCount.store(Pending.size(), std::memory_order_relaxed);
  }
  runs.Clear();
  Items.Append(PooledString{Pool.Intern(text), hasRuns});
  if (index >= WaitingFor.load(std::memory_order_relaxed)) {
    platform::rtl::MutexLock hold(Mutex);
    Grown.notify_all();
  }
}

// ---- the sheet's side of the shared-string table ----------------------------------------------

// Made here, where the shared-string table is a complete type.
TsSpreadOOXMLReader::TsSpreadOOXMLReader(TsBasicWorkbook* workbook) : TsSpreadXMLReader(workbook) {
  FPointFormatSettings = workbook ? workbook->FormatSettings : TFormatSettings();
  FPointFormatSettings.DecimalSeparator = '.';
  CellFormatList = std::make_unique<TsCellFormatList>(true);
  FLimitations.MaxRowCount = kMaxRows;
  FLimitations.MaxColCount = kMaxCols;
  FLimitations.MaxSheetNameLength = 31;
  FLimitations.MaxCharsInTextCell = 32767;
}

TsSpreadOOXMLReader::~TsSpreadOOXMLReader() = default;

void TsSpreadOOXMLReader::StartSharedStrings() {
  FShared.reset();
  FSharedKnown = 0;
  FSharedEndTold = false;
  FSharedRunsError = nullptr;
  FSharedRuns.clear();
  if (!FArchive->Find("xl/sharedStrings.xml")) return;
  TsWorkbook* book = Book();
  FShared = std::make_unique<SharedTable>(book->Strings(), FArchive->Another(), kMaxRuns);
  // Both threads intern until the table has been read.
  book->Strings().SetShared(true);
  try {
    FShared->Thread = std::thread([table = FShared.get()] { table->Read(); });
  } catch (...) {
    book->Strings().SetShared(false);
    FShared.reset();
    throw;
  }
  if (book->ReadObserver) book->ReadObserver->SharedTextsReading(FShared->Ended);
}

void TsSpreadOOXMLReader::EndSharedStrings(bool abandon) {
  if (!FShared || !FShared->Thread.joinable()) return;
  if (abandon) FShared->Stop.store(true, std::memory_order_relaxed);
  {
    // The rows read so far may be looked at meanwhile (a short sheet of a long table).
    TsModelReleased released(Book()->ReadObserver);
    FShared->Thread.join();
  }
  Book()->Strings().SetShared(false);
  // What the table inflated counts against the package as if it had been read here.
  FArchive->CountInflatedBy(*FShared->Archive);
  FShared->Archive.reset();
  if (abandon) return;
  // The table's errors come first, as they would have had the table been read before the rows:
  // a run's font that cannot be read, then whatever ended the table after its items.
  if (FSharedRunsError) std::rethrow_exception(FSharedRunsError);
  TakeSharedRuns();
  if (FShared->Error) std::rethrow_exception(FShared->Error);
  FSharedKnown = FShared->Items.Size();
  if (!FSharedEndTold) {
    FSharedEndTold = true;
    if (Book()->ReadObserver) Book()->ReadObserver->SharedTextsRead(FSharedKnown);
  }
}

void TsSpreadOOXMLReader::CheckSharedStrings() {
  if (!FShared || FSharedEndTold) return;
  // The end is looked at first: the runs queued before it are all taken below, so that a run's
  // font that cannot be read fails the read before the table is told read.
  const bool ended = FShared->Ended.load(std::memory_order_acquire);
  if (ended || FShared->PendingCount.load(std::memory_order_relaxed) > 0) TakeSharedRuns();
  if (!ended) return;
  // The table has been read: a failure ends the read now, else whoever waits for it is told.
  if (FShared->Error) std::rethrow_exception(FShared->Error);
  FSharedEndTold = true;
  if (Book()->ReadObserver) Book()->ReadObserver->SharedTextsRead(FShared->Items.Size());
}

void TsSpreadOOXMLReader::TakeSharedRuns() {
  std::vector<SharedTable::PendingItem> items;
  {
    platform::rtl::MutexLock hold(FShared->Mutex);
    items.swap(FShared->Pending);
    FShared->PendingCount.store(0, std::memory_order_relaxed);
  }
  if (FSharedRunsError) std::rethrow_exception(FSharedRunsError);
  TsWorkbook* book = Book();
  platform::xml::TreeBuilder element; // one tree, rebuilt for each run's font
  try {
    for (SharedTable::PendingItem& item : items) {
      TsRichTextParams runs;
      for (size_t k = 0; k < item.Runs.Count(); ++k) {
        element.Clear();
        item.Runs.Replay(k, element);
        const int fi = ReadFont(element.Element());
        const TsFont& f = *FontList[static_cast<size_t>(fi)];
        TsRichTextParam run;
        run.FirstIndex = item.Runs.FirstIndex(k);
        run.FontIndex = book->FindOrAddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
        run.AuxIndex = -1;
        runs.push_back(run);
      }
      FSharedRuns.emplace(item.Index, std::move(runs));
    }
  } catch (...) {
    // The table's first error: kept, since the items after it are gone.
    FSharedRunsError = std::current_exception();
    throw;
  }
}

const TsSpreadOOXMLReader::PooledString& TsSpreadOOXMLReader::SharedString(uint32_t index, uint32_t row,
                                                                           uint32_t col) {
  if (index >= FSharedKnown && FShared) {
    FSharedKnown = FShared->Items.Size();
    if (index >= FSharedKnown && !FShared->Ended.load(std::memory_order_acquire)) {
      // Not read yet: the rows wait (without the model) until it is, or the table ends.
      TsModelReleased released(Book()->ReadObserver);
      platform::rtl::UniqueMutexLock hold(FShared->Mutex);
      FShared->WaitingFor.store(index, std::memory_order_relaxed);
      // A short timeout also takes an item published between the look and the wait.
      while (index >= FShared->Items.Size() && !FShared->Ended.load(std::memory_order_acquire))
        FShared->Grown.wait_for(hold.Native(), std::chrono::milliseconds(1));
      FShared->WaitingFor.store(UINT64_MAX, std::memory_order_relaxed);
      FSharedKnown = FShared->Items.Size();
    }
    if (index >= FSharedKnown && FShared->Ended.load(std::memory_order_acquire) && FShared->Error) {
      TakeSharedRuns(); // a run's font that cannot be read is the table's first error
      std::rethrow_exception(FShared->Error);
    }
  }
  if (index >= FSharedKnown)
    throw ESpreadsheetReader("List index (" + std::to_string(index) + ") out of bounds",
                             "sheet \"" + FWorksheet->Name + "\", cell " + GetCellString(row, col) +
                                 " names shared string " + std::to_string(index) +
                                 ", past the end of the table");
  return FShared->Items[index];
}

const TsRichTextParams& TsSpreadOOXMLReader::SharedRuns(uint32_t index) {
  auto it = FSharedRuns.find(index);
  if (it == FSharedRuns.end()) {
    // Runs are queued before their item is published: the item's are among those taken now.
    TakeSharedRuns();
    it = FSharedRuns.find(index);
  }
  static const TsRichTextParams kNone;
  return it == FSharedRuns.end() ? kNone : it->second;
}

// ---- sheet part ---------------------------------------------------------------------------------

// The rows of the sheet data read straight from the parse events: a sheet has millions of
// cells, and building a small tree for each row cost more than the rest of a cell's reading.
// What it reads is what ReadRow and ReadCell read from the tree of the row: the same
// elements count, an element's text is what NodeText gives, and a row is read in document
// order.
class TsSpreadOOXMLReader::RowEvents : public platform::xml::EventHandler {
public:
  explicit RowEvents(TsSpreadOOXMLReader& reader) : reader_(reader) {}

  void OnStartElement(const char* name, const char* const* atts) override {
    const Kind parent = open_.empty() ? Kind::Data : open_.back();
    Kind kind = Kind::Other;
    switch (parent) {
    case Kind::Data:
      if (IsName(name, "row")) {
        kind = Kind::Row;
        // A reading observer gets the model back for the row (see ReadObserver.h).
        if (TsReadObserver* observer = reader_.Book()->ReadObserver) observer->AcquireModel();
        StartRow(atts);
      }
      break;
    case Kind::Row:
      if (IsName(name, "c")) {
        kind = Kind::Cell;
        StartCell(atts);
      }
      break;
    case Kind::Cell:
      if (IsName(name, "v")) {
        kind = Kind::Value;
      } else if (IsName(name, "f")) {
        cell_.HasFormula = true;
      } else if (IsName(name, "is")) {
        kind = Kind::Inline;
        if (!composed_) reader_.FValueText.assign(value_);
        composed_ = true;
      }
      break;
    case Kind::Inline:
      kind = IsName(name, "t") ? Kind::InlineText : IsName(name, "r") ? Kind::Run : Kind::Other;
      break;
    case Kind::Run:
      if (IsName(name, "t")) kind = Kind::InlineText;
      break;
    case Kind::Value:
    case Kind::InlineText:
      inText_ = false; // text after a child element does not count
      break;
    case Kind::Other:
      break;
    }
    if (kind == Kind::Value || kind == Kind::InlineText) {
      inText_ = true;
      text_.clear();
    }
    open_.push_back(kind);
  }

  void OnEndElement() override {
    const Kind kind = open_.back();
    open_.pop_back();
    switch (kind) {
    case Kind::Value:
      value_.swap(text_); // text_ is cleared before it is used again
      composed_ = false;
      break;
    case Kind::InlineText:
      ooxml::DecodeEscapes(text_);
      reader_.FValueText += text_;
      break;
    case Kind::Cell:
      reader_.StoreCell(cell_, composed_ ? std::string_view(reader_.FValueText) : std::string_view(value_));
      break;
    case Kind::Row:
      reader_.CheckSharedStrings();
      if (TsReadObserver* observer = reader_.Book()->ReadObserver) {
        observer->RowRead(*reader_.FWorksheet, reader_.FRowSpanFirst, reader_.FRowSpanLast);
        observer->ReleaseModel();
      }
      break;
    default:
      break;
    }
  }

  void OnLeaf(platform::xml::NodeType type, std::string_view value) override {
    if (open_.empty()) return;
    const Kind parent = open_.back();
    if ((parent != Kind::Value && parent != Kind::InlineText) || !inText_) return;
    if (type != platform::xml::NodeType::Comment) text_.append(value);
  }

private:
  enum class Kind : uint8_t { Data, Row, Cell, Value, Inline, Run, InlineText, Other };

  void StartRow(const char* const* atts) {
    RowAttributes a;
    for (; *atts; atts += 2) {
      const char* n = atts[0];
      std::optional<std::string_view>* slot = SameText(n, "r")              ? &a.R
                                              : SameText(n, "ht")           ? &a.Ht
                                              : SameText(n, "customFormat") ? &a.CustomFormat
                                              : SameText(n, "s")            ? &a.S
                                              : SameText(n, "hidden")       ? &a.Hidden
                                              : SameText(n, "customHeight") ? &a.CustomHeight
                                                                            : nullptr;
      if (slot && !*slot) *slot = std::string_view(atts[1]);
    }
    reader_.BeginRow(a);
  }

  void StartCell(const char* const* atts) {
    cell_ = CellAttributes();
    for (; *atts; atts += 2) {
      const char* n = atts[0];
      if (n[0] == '\0' || n[1] != '\0') continue;
      SetCellAttribute(cell_, n[0], atts[1]);
    }
    // The attribute texts live only during this call: the rare one kept is copied.
    if (cell_.HasRef && !cell_.RefParsed) cell_.Ref = ref_.assign(cell_.Ref);
    if (cell_.HasStyle && !cell_.StyleParsed) cell_.Style = style_.assign(cell_.Style);
    reader_.FValueText.clear();
    value_.clear();
    composed_ = false;
  }

  TsSpreadOOXMLReader& reader_;
  std::vector<Kind> open_; // kinds of the open elements inside the sheet data, innermost last
  CellAttributes cell_;
  std::string ref_, style_; // texts kept of the cell's attributes
  std::string value_;       // the cell's value text so far
  std::string text_;        // the text of the open value or inline text element
  bool composed_ = false;   // the value is the inline string in FValueText
  bool inText_ = false;     // the open value or inline text element has no child element yet
};

class TsSpreadOOXMLReader::SheetStreamer : public platform::xml::StreamHandler {
public:
  SheetStreamer(TsSpreadOOXMLReader& reader, const std::string& part) : reader_(reader), part_(part) {}
  void OnContainerStart(const Node& container) override {
    const Node* parent = container.Parent();
    if (sheetData || !parent || !parent->Parent() ||
        parent->Parent()->Type() != platform::xml::NodeType::Document)
      return;
    sheetData = &container;
    // What the rows need (the used range, default sizes, column records) comes before the
    // rows in every file we know; where it comes later the part is read again whole.
    dimension = ooxml::Child(parent, "dimension");
    formatPr = ooxml::Child(parent, "sheetFormatPr");
    cols = ooxml::Child(parent, "cols");
    TsReadObserver* observer = reader_.Book()->ReadObserver;
    TsModelHeld held(observer);
    reader_.ReadDimension(dimension);
    reader_.ReadSheetFormatPr(formatPr);
    reader_.ReadCols(cols);
    reader_.BeginSheetData();
    if (observer) {
      bool declared = dimension && reader_.FLastRow != 2147483647;
      observer->RowsBegin(*reader_.FWorksheet, declared ? int64_t(reader_.FLastRow) : -1,
                          declared ? int64_t(reader_.FLastCol) : -1, part_);
    }
  }
  platform::xml::EventHandler* EventsFor(const Node& container) override {
    return &container == sheetData ? &rows_ : nullptr;
  }
  void OnItem(const Node&, const Node&, std::size_t) override {
    // Items of any other container (a second sheet data, one in an unusual place) are not read.
  }

  const Node* sheetData = nullptr;
  const Node* dimension = nullptr;
  const Node* formatPr = nullptr;
  const Node* cols = nullptr;

private:
  TsSpreadOOXMLReader& reader_;
  const std::string& part_;
  RowEvents rows_{reader_};
};

std::string TsSpreadOOXMLReader::SheetPartName(int index) const {
  const TSheetData& data = FSheetList[static_cast<size_t>(index)];
  auto target = FSheetTargets.find(data.RelId);
  if (target != FSheetTargets.end() && FArchive->Find(target->second)) return target->second;
  return "xl/worksheets/sheet" + std::to_string(index + 1) + ".xml";
}

void TsSpreadOOXMLReader::ReadSheet(int index) {
  TsWorkbook* book = Book();
  TsWorksheet* sheet = FWorksheet;
  const std::string partName = SheetPartName(index);

  FLastRow = FLastCol = 2147483647;
  size_t errorCount = book->ErrorLog.size();
  const float defaultColWidth = sheet->DefaultColWidth;
  const float defaultRowHeight = sheet->DefaultRowHeight;
  const uint64_t budget = book->CellBudgetLeft();

  platform::xml::Document doc;
  {
    auto entry = FArchive->Open(partName, platform::zip::EntryUse::Streamed);
    if (!entry) return;
    platform::xml::ParseOptions options;
    options.streamContainers = {"sheetData", "x:sheetData"};
    options.maxTreeBytes = PackageLimits.maxEntryBytes;
    SheetStreamer streamer(*this, partName);
    platform::xml::Parser parser(options, &streamer);
    {
      TsModelReleased released(book->ReadObserver);
      FeedInflated(parser, *entry);
      doc = parser.Finish();
    }
    // The rest of the workbook is read as if the shared strings had been read first.
    EndSharedStrings(false);
    const Node* root = doc.DocumentElement();
    bool inOrder = streamer.sheetData == ooxml::Child(root, "sheetData") &&
                   streamer.dimension == ooxml::Child(root, "dimension") &&
                   streamer.formatPr == ooxml::Child(root, "sheetFormatPr") &&
                   streamer.cols == ooxml::Child(root, "cols");
    if (!streamer.sheetData && inOrder) {
      // No rows at all: the sizes are still read and the records tidied.
      ReadDimension(ooxml::Child(root, "dimension"));
      ReadSheetFormatPr(ooxml::Child(root, "sheetFormatPr"));
      ReadCols(ooxml::Child(root, "cols"));
    } else if (!inOrder) {
      // Unusual element order: forget what the streamed rows gave and read the part whole.
      if (book->ReadObserver) book->ReadObserver->RowsChanging(*sheet, 0, kMaxRows);
      sheet->Cells.Clear();
      sheet->RemoveAllRows();
      sheet->RemoveAllCols();
      sheet->DefaultColWidth = defaultColWidth;
      sheet->DefaultRowHeight = defaultRowHeight;
      book->ErrorLog.resize(errorCount);
      book->SetCellBudget(budget);
      FLastRow = FLastCol = 2147483647;
      ReadPart(partName, doc);
      root = doc.DocumentElement();
      ReadDimension(ooxml::Child(root, "dimension"));
      ReadSheetFormatPr(ooxml::Child(root, "sheetFormatPr"));
      ReadCols(ooxml::Child(root, "cols"));
      BeginSheetData();
      if (const Node* sd = ooxml::Child(root, "sheetData"))
        for (const Node* row = sd->FirstChild(); row; row = row->NextSibling())
          if (ooxml::Is(row, "row")) ReadRow(row);
    }
    EndSheetData();
  }
  const Node* root = doc.DocumentElement();
  ReadSheetPr(ooxml::Child(root, "sheetPr"));
  ReadSheetViews(ooxml::Child(root, "sheetViews"));
  ReadSheetProtection(ooxml::Child(root, "sheetProtection"));
  ReadMergedCells(ooxml::Child(root, "mergeCells"));
  ReadHyperlinks(ooxml::Child(root, "hyperlinks"));
  ReadPrintOptions(ooxml::Child(root, "printOptions"));
  ReadPageMargins(ooxml::Child(root, "pageMargins"));
  ReadPageSetup(ooxml::Child(root, "pageSetup"));
  ReadColRowBreaks(ooxml::Child(root, "rowBreaks"));
  ReadColRowBreaks(ooxml::Child(root, "colBreaks"));
  ReadHeaderFooter(ooxml::Child(root, "headerFooter"));

  // The sheet's relationships: comments and hyperlink targets.
  std::string commentsName;
  size_t slash = partName.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : partName.substr(0, slash + 1);
  std::string relsName =
      folder + "_rels/" + partName.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
  platform::xml::Document rels;
  std::string commentsPart;
  if (ReadPart(relsName, rels) && rels.DocumentElement()) {
    const Node* first = ooxml::Child(rels.DocumentElement(), "Relationship");
    for (const Node* n = first; n; n = n->NextSibling())
      if (ooxml::Is(n, "Relationship") &&
          ooxml::EndsWith(GetAttrValue(n, "Type"), "/relationships/comments")) {
        commentsPart = ooxml::ResolvePartName(folder, GetAttrValue(n, "Target"));
        break;
      }
    commentsName = ReadCommentsFileName(first);
    ReadHyperlinks(first);
  } else if (FSheetList.size() == 1) {
    commentsName = "comments1.xml";
  }
  if (!commentsName.empty()) {
    platform::xml::Document comments;
    if ((!commentsPart.empty() && ReadPart(commentsPart, comments)) ||
        ReadPart("xl/" + commentsName, comments))
      ReadComments(ooxml::Child(comments.DocumentElement(), "commentList"));
  }
  ApplyHyperlinks();
}

void TsSpreadOOXMLReader::ReadDimension(const Node* node) {
  FLastRow = FLastCol = 2147483647;
  if (!node || !node->FindAttribute("ref")) return;
  std::string ref = GetAttrValue(node, "ref");
  uint32_t r1, c1, r2, c2;
  if (ParseCellRangeString(ref, r1, c1, r2, c2) || ParseCellString(ref, r2, c2)) {
    FLastRow = r2;
    FLastCol = c2;
  }
}

void TsSpreadOOXMLReader::ReadSheetFormatPr(const Node* node) {
  if (!node) return;
  double v;
  if (TryStrToFloat(GetAttrValue(node, "defaultColWidth"), v, FPointFormatSettings) && v >= 0 && v < 1e6)
    FWorksheet->WriteDefaultColWidth(static_cast<float>(v), suChars);
  if (TryStrToFloat(GetAttrValue(node, "defaultRowHeight"), v, FPointFormatSettings) && v >= 0 && v < 1e6)
    FWorksheet->WriteDefaultRowHeight(static_cast<float>(v), suPoints);
}

void TsSpreadOOXMLReader::ReadCols(const Node* node) {
  if (!node) return;
  TsWorkbook* book = Book();
  // Each col element writes at most kMaxCols records; all of them together a bounded number.
  uint64_t writesLeft = uint64_t(kMaxCols) * 64;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!ooxml::Is(c, "col")) continue;
    int64_t first =
        c->FindAttribute("min") ? int64_t(platform::rtl::StrToInt(GetAttrValue(c, "min"))) - 1 : 0;
    int64_t last =
        c->FindAttribute("max") ? int64_t(platform::rtl::StrToInt(GetAttrValue(c, "max"))) - 1 : first;
    TCol col;
    double w = 0;
    if (ooxml::StrIsTrue(GetAttrValue(c, "customWidth")) &&
        TryStrToFloat(GetAttrValue(c, "width"), w, FPointFormatSettings) && w >= 0 && w < 1e6) {
      col.ColWidthType =
          std::fabs(w - FWorksheet->ReadDefaultColWidth(suChars)) <= 0.001 ? cwtDefault : cwtCustom;
      col.Width = static_cast<float>(book->ConvertUnits(w, suChars, book->Units));
    } else {
      col.ColWidthType = cwtDefault;
      col.Width = FWorksheet->ReadDefaultColWidth(book->Units);
    }
    col.FormatIndex =
        c->FindAttribute("style") ? WorkbookFormatOfXf(platform::rtl::StrToInt(GetAttrValue(c, "style"))) : 0;
    if (ooxml::StrIsTrue(GetAttrValue(c, "hidden"))) col.Options |= croHidden;
    if (col.ColWidthType != cwtCustom && col.FormatIndex <= 0 && col.Options == 0) continue;
    if (first < 0) first = 0;
    last = std::min<int64_t>({last, int64_t(FLastCol), int64_t(kMaxCols) - 1});
    for (int64_t i = first; i <= last; ++i) {
      if (writesLeft == 0) {
        book->AddErrorMsg("Too many column records; the rest were ignored.");
        return;
      }
      --writesLeft;
      col.Col = static_cast<uint32_t>(i);
      FWorksheet->WriteColInfo(static_cast<uint32_t>(i), col);
    }
  }
}

void TsSpreadOOXMLReader::BeginSheetData() {
  FRowCounter = 0;
  FSkippedCells = 0;
}

void TsSpreadOOXMLReader::EndSheetData() {
  TellFormulasWithoutValue(FWorksheet->Name);
  if (FSkippedCells > 0)
    Book()->AddErrorMsg(std::to_string(FSkippedCells) + " cells of sheet \"" + FWorksheet->Name +
                        "\" lie beyond the format's limits and were skipped.");
  FixCols(FWorksheet);
  FixRows(FWorksheet);
}

void TsSpreadOOXMLReader::ReadRow(const Node* node) {
  RowAttributes a;
  for (const auto& attr : node->Attributes()) {
    std::optional<std::string_view>* slot = attr.name == "r"              ? &a.R
                                            : attr.name == "ht"           ? &a.Ht
                                            : attr.name == "customFormat" ? &a.CustomFormat
                                            : attr.name == "s"            ? &a.S
                                            : attr.name == "hidden"       ? &a.Hidden
                                            : attr.name == "customHeight" ? &a.CustomHeight
                                                                          : nullptr;
    if (slot && !*slot) *slot = attr.value;
  }
  BeginRow(a);
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (ooxml::Is(c, "c")) ReadCell(c);
}

void TsSpreadOOXMLReader::BeginRow(const RowAttributes& a) {
  TsWorkbook* book = Book();
  // Cells without a reference go to the row that the row's own "r" names.
  uint32_t rowIndex = FRowCounter;
  if (a.R) {
    int v = ToIntFast(*a.R);
    if (v < 1) throw ESpreadsheetReader("Invalid row number \"" + std::string(*a.R) + "\".");
    rowIndex = static_cast<uint32_t>(v - 1);
  }
  FCurrentRow = rowIndex;
  FRowCounter = rowIndex + 1;
  FRowSpanFirst = FRowSpanLast = rowIndex;
  FColCounter = 0;

  if (rowIndex < kMaxRows && (a.Ht || a.CustomFormat || a.Hidden || a.CustomHeight)) {
    TRow row;
    row.RowHeightType = ooxml::StrIsTrue(a.CustomHeight.value_or("")) ? rhtCustom : rhtAuto;
    if (a.Ht) {
      row.Height = static_cast<float>(
          book->ConvertUnits(ooxml::ToFloat(*a.Ht, FPointFormatSettings), suPoints, book->Units));
    } else {
      row.Height = FWorksheet->ReadDefaultRowHeight(book->Units);
      row.RowHeightType = rhtDefault;
    }
    if (ooxml::StrIsTrue(a.CustomFormat.value_or("")) && a.S)
      row.FormatIndex = WorkbookFormatOfXf(ToIntFast(*a.S));
    if (ooxml::StrIsTrue(a.Hidden.value_or(""))) row.Options |= croHidden;
    if (row.RowHeightType != rhtDefault || row.FormatIndex != 0 || row.Options != 0) {
      row.Row = rowIndex;
      FWorksheet->WriteRowInfo(rowIndex, row);
    }
  }
}

void TsSpreadOOXMLReader::SetCellAttribute(CellAttributes& a, char name, std::string_view value) {
  switch (name) {
  case 'r':
    // An empty reference is no reference: the cell goes where the row's count says.
    a.HasRef = !value.empty();
    a.RefParsed = a.HasRef && ParseA1(value, a.Row, a.Col);
    a.Ref = value;
    break;
  case 't':
    // Told apart by length and first letter before any compare: every cell has a type.
    a.Type = CellType::Unknown;
    if (value.empty()) {
      a.Type = CellType::None;
    } else if (value.size() == 1) {
      switch (value[0]) {
      case 'n':
        a.Type = CellType::Number;
        break;
      case 's':
        a.Type = CellType::Shared;
        break;
      case 'b':
        a.Type = CellType::Boolean;
        break;
      case 'e':
        a.Type = CellType::Error;
        break;
      case 'd':
        a.Type = CellType::Date;
        break;
      default:
        break;
      }
    } else if (value == "str" || value == "inlineStr") {
      a.Type = CellType::Text;
    }
    break;
  case 's':
    a.HasStyle = true;
    a.StyleParsed = FastInt(value, a.StyleIndex);
    a.Style = value;
    break;
  default:
    break;
  }
}

void TsSpreadOOXMLReader::ReadCell(const Node* node) {
  CellAttributes a;
  for (const auto& attr : node->Attributes())
    if (attr.name.size() == 1) SetCellAttribute(a, attr.name[0], attr.value);
  // Value text: the "v" child, or the text of an inline string.
  FValueText.clear();
  std::string value;
  bool composed = false;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    if (ooxml::Is(c, "v")) {
      value = NodeText(c);
      composed = false;
    } else if (ooxml::Is(c, "f")) {
      a.HasFormula = true;
    } else if (ooxml::Is(c, "is")) {
      if (!composed) FValueText.assign(value);
      composed = true;
      // Plain text, or runs of formatted text: every run's text counts, as in shared strings.
      for (const Node* t = c->FirstChild(); t; t = t->NextSibling()) {
        if (ooxml::Is(t, "t")) {
          const size_t start = FValueText.size();
          FValueText += NodeText(t);
          ooxml::DecodeEscapes(FValueText, start);
        } else if (ooxml::Is(t, "r")) {
          for (const Node* rt = t->FirstChild(); rt; rt = rt->NextSibling())
            if (ooxml::Is(rt, "t")) {
              const size_t start = FValueText.size();
              FValueText += NodeText(rt);
              ooxml::DecodeEscapes(FValueText, start);
            }
        }
      }
    }
  }
  StoreCell(a, composed ? std::string_view(FValueText) : std::string_view(value));
}

void TsSpreadOOXMLReader::StoreCell(const CellAttributes& a, std::string_view value) {
  TsWorkbook* book = Book();
  uint32_t row = FCurrentRow, col = FColCounter;
  const CellType type = a.Type;
  if (a.HasRef) {
    if (!a.RefParsed) throw ESpreadsheetReader("Invalid cell reference \"" + std::string(a.Ref) + "\".");
    row = a.Row;
    col = a.Col;
  }
  FColCounter = col + 1;
  if (row >= kMaxRows || col >= kMaxCols) {
    ++FSkippedCells;
    return;
  }
  FRowSpanFirst = std::min(FRowSpanFirst, row);
  FRowSpanLast = std::max(FRowSpanLast, row);
  if (a.HasFormula && value.empty() && (type == CellType::None || type == CellType::Number))
    NoteFormulaWithoutValue(row, col);

  TCell* cell = FWorksheet->AddCell(row, col);
  const XfCache* xf = nullptr;
  if (a.HasStyle) {
    xf = &XfInfo(a.StyleParsed ? a.StyleIndex : ToIntFast(a.Style));
    cell->FormatIndex = xf->FormatIndex;
  } else {
    cell->FormatIndex = 0;
  }

  book->LockFormulas();
  struct Unlock {
    TsWorkbook* b;
    ~Unlock() { b->UnlockFormulas(); }
  } unlock{book};

  if (type == CellType::None || type == CellType::Number) {
    if (type == CellType::None && value.empty()) {
      FWorksheet->WriteBlank(cell, true);
      return;
    }
    double number = 0;
    bool ok = PlainDecimal(value, number);
    if (!ok) {
      auto res = std::from_chars(value.data(), value.data() + value.size(), number);
      ok = !value.empty() && res.ec == std::errc() && res.ptr == value.data() + value.size();
    }
    if (!ok) ok = TryStrToFloat(value, number, FPointFormatSettings);
    if (!ok) {
      book->AddErrorMsg("Error reading cell " + GetCellString(row, col) + ": Failure to convert \"" +
                        std::string(value) + "\" to number.");
      return;
    }
    int kind = xf ? xf->Kind : 0;
    if (kind == 1)
      WriteExcelDate(*FWorksheet, cell, number, FDateMode, xf->ShowsDate);
    else if (kind == 2)
      FWorksheet->WriteDateTime(cell, number);
    else if (kind == 3)
      FWorksheet->WriteText(cell, value);
    else
      FWorksheet->WriteNumber(cell, number);
  } else if (type == CellType::Shared) {
    int index = 0;
    if (!FastInt(value, index)) {
      book->AddErrorMsg("Error readind cell " + GetCellString(row, col) +
                        ": Failure to extract SST index from value \"" + std::string(value) + "\"");
      return;
    }
    if (index < 0) throw ESpreadsheetReader("List index (" + std::to_string(index) + ") out of bounds");
    const PooledString& p = SharedString(static_cast<uint32_t>(index), row, col);
    if (p.HasRuns)
      FWorksheet->WritePooledText(cell, p.TextId, SharedRuns(static_cast<uint32_t>(index)));
    else
      FWorksheet->WritePooledText(cell, p.TextId);
  } else if (type == CellType::Text) {
    FWorksheet->WriteText(cell, value);
  } else if (type == CellType::Boolean) {
    FWorksheet->WriteBoolValue(cell, value == "1");
  } else if (type == CellType::Error) {
    static constexpr std::string_view errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                  "#NAME?", "#NUM!",   "#N/A"};
    if (value.empty()) {
      FWorksheet->WriteBlank(cell, false);
      return;
    }
    for (int i = 0; i < 7; ++i)
      if (value == errors[i]) {
        FWorksheet->WriteErrorValue(cell, static_cast<TsErrorValue>(i + 1));
        return;
      }
    throw ESpreadsheetReader("Unknown error type.");
  } else if (type == CellType::Date) {
    // ISO 8601 date cells (written by some programs instead of serial numbers).
    double dt = 0;
    if (ParseIsoDateTime(value, dt))
      FWorksheet->WriteDateTime(cell, dt);
    else
      book->AddErrorMsg("Error reading cell " + GetCellString(row, col) + ": Failure to convert \"" +
                        std::string(value) + "\" to date/time.");
  } else {
    throw ESpreadsheetReader("Unknown data type.");
  }
}

void TsSpreadOOXMLReader::ReadMergedCells(const Node* node) {
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!ooxml::Is(c, "mergeCell")) continue;
    std::string ref = GetAttrValue(c, "ref");
    if (ref.empty()) continue;
    uint32_t r1, c1, r2, c2;
    if (!ParseCellRangeString(ref, r1, c1, r2, c2)) {
      if (!ParseCellString(ref, r1, c1)) throw ESpreadsheetReader("Invalid cell range \"" + ref + "\".");
      continue;
    }
    if (std::max(r1, r2) >= kMaxRows || std::max(c1, c2) >= kMaxCols) {
      Book()->AddErrorMsg("Merged range " + ref + " lies beyond the format's limits; ignored.");
      continue;
    }
    FWorksheet->MergeCells(r1, c1, r2, c2);
  }
}
