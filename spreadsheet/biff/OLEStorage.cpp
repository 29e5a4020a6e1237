/*
 * Reads a compound document straight from a byte view. The constructor checks the header, gathers
 * the FAT from the sector lists of the header and the DIFAT chain, and loads the directory.
 * ReadStream then finds a top-level entry in the root's sibling tree and reads it through the FAT
 * or, below the mini cutoff, through the MiniFAT and the mini stream, which are loaded on the
 * first such read. Seen lists stop every chain walk at a repeated sector or entry. The static
 * helpers mount a TStream's bytes for a single check or read.
 */
#include "spreadsheet/biff/OLEStorage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/rtl/Stream.h"
#include "spreadsheet/biff/BIFFError.h"

namespace {

// Any value from kFirstMarker up is no sector. kEndOfChain ends a chain, kNoEntry marks a missing
// sibling or child, and any other marker met inside a chain is damage.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFirstMarker = 0xFFFFFFF0; // this and above: no sector number
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// Little-endian reads without a bounds check. Callers keep the bytes read inside b, through the
// 512-byte header minimum or SectorOffset.
uint16_t Get16(std::string_view b, uint64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

uint32_t Get32(std::string_view b, uint64_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

[[noreturn]] void ReadError() {
  throw EBIFFReader("Stream read error");
}

// Each byte counts as the UTF-16 unit of its unsigned value, so a byte above 0x7F matches only
// that unit. ignoreCase folds a to z only.
bool SameName(const std::u16string& entry, const std::string& name, bool ignoreCase) {
  if (entry.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t a = entry[i];
    char16_t b = static_cast<unsigned char>(name[i]);
    if (ignoreCase) {
      if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    }
    if (a != b) return false;
  }
  return true;
}

} // namespace

TOLEStorage::TOLEStorage(std::string_view bytes) : Bytes(bytes) {
  static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Too short or wrong signature: Mounted stays false and nothing is loaded.
  if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) return;

  uint16_t major = Get16(bytes, 26);
  if (major != 3 && major != 4)
    throw EBIFFReader("OLE file version " + std::to_string(major) + " not supported.");
  uint16_t shift = Get16(bytes, 30);
  if (shift != 9 && shift != 12)
    throw EBIFFReader("Compound document sector shift " + std::to_string(shift) + " is not supported.");
  uint16_t miniShift = Get16(bytes, 32);
  if (miniShift != 6)
    throw EBIFFReader("Compound document mini sector shift " + std::to_string(miniShift) +
                      " is not supported.");
  MiniCutoff = Get32(bytes, 56);
  if (MiniCutoff != 4096)
    throw EBIFFReader("Compound document mini stream cutoff " + std::to_string(MiniCutoff) +
                      " is not supported.");

  // With 4096-byte sectors the header still fills a whole sector, so sector 0 starts at max(512,
  // SectorSize). SectorCount rounds up: a 1535-byte file with 512-byte sectors has (1535 - 512 +
  // 511) / 512 = 2, the second only 511 bytes long.
  SectorSize = 1u << shift;
  SectorBase = std::max<uint64_t>(512, SectorSize);
  SectorCount = bytes.size() > SectorBase ? (bytes.size() - SectorBase + SectorSize - 1) / SectorSize : 0;

  // The FAT sectors: those the header lists, then those of the DIFAT chain, up to the first
  // free entry. Each DIFAT sector is visited once, and there cannot be more FAT sectors than
  // the document has sectors.
  const uint32_t perSector = SectorSize / 4;
  std::vector<uint32_t> fatSectors;
  bool more = true;
  // take returns false at the first marker, and through more that ends both lists, so no FAT
  // sector after a free entry is taken. fatSectors cannot outgrow SectorCount.
  auto take = [&](uint32_t s) {
    if (s >= kFirstMarker) return false;
    if (fatSectors.size() >= SectorCount) throw EBIFFReader("Damaged stream");
    fatSectors.push_back(s);
    return true;
  };
  for (int i = 0; i < 109 && more; ++i)
    more = take(Get32(bytes, 76 + 4 * static_cast<uint64_t>(i)));
  std::vector<bool> seen(SectorCount);
  // Each DIFAT sector holds perSector - 1 FAT sector numbers, and its last entry is the next DIFAT
  // sector. The chain is followed to its end even after more turns false.
  for (uint32_t difat = Get32(bytes, 68); difat < kFirstMarker;) {
    if (difat >= SectorCount) ReadError();
    if (seen[difat]) throw EBIFFReader("Damaged stream: the DIFAT chain loops.");
    seen[difat] = true;
    uint64_t at = SectorOffset(difat);
    for (uint32_t i = 0; i + 1 < perSector && more; ++i)
      more = take(Get32(bytes, at + 4 * uint64_t(i)));
    difat = Get32(bytes, at + 4 * uint64_t(perSector - 1));
  }
  // FAT[s] is the sector after s. With 512-byte sectors, each FAT sector gives 128 entries.
  FAT.reserve(fatSectors.size() * perSector);
  for (uint32_t s : fatSectors) {
    if (s >= SectorCount) ReadError();
    uint64_t at = SectorOffset(s);
    for (uint32_t i = 0; i < perSector; ++i)
      FAT.push_back(Get32(bytes, at + 4 * uint64_t(i)));
  }
  FirstMiniFATSector = Get32(bytes, 60);
  LoadDirectory();
  // A header that passes but yields no directory entry still reads as no compound document.
  Mounted = !Directory.empty();
}

uint64_t TOLEStorage::SectorOffset(uint32_t sector) const {
  uint64_t at = uint64_t(sector) * SectorSize + SectorBase;
  // Refuses a sector that does not lie wholly in the bytes, such as a partial last one.
  if (sector >= SectorCount || at + SectorSize > Bytes.size()) ReadError();
  return at;
}

uint32_t TOLEStorage::Next(uint32_t sector) const {
  if (sector >= FAT.size()) throw EBIFFReader("Damaged stream");
  return FAT[sector];
}

std::vector<uint32_t> TOLEStorage::Chain(uint32_t start, uint64_t limit) const {
  std::vector<uint32_t> chain;
  std::vector<bool> seen;
  // Ends at kEndOfChain or after limit sectors. seen is allocated only once a sector is taken, so
  // a chain that starts at kEndOfChain allocates nothing.
  for (uint32_t s = start; s != kEndOfChain && chain.size() < limit; s = Next(s)) {
    if (s >= kFirstMarker) throw EBIFFReader("Damaged stream");
    if (s >= SectorCount) ReadError();
    if (seen.empty()) seen.resize(SectorCount);
    if (seen[s]) throw EBIFFReader("Damaged stream: a sector chain loops.");
    seen[s] = true;
    chain.push_back(s);
  }
  return chain;
}

std::string TOLEStorage::ReadChain(uint32_t start, uint64_t size) const {
  // Checked first so a huge declared size allocates nothing. Size 1000 with 512-byte sectors needs
  // 2 sectors, giving 512 and 488 bytes; a shorter chain raises.
  if (size > Bytes.size()) ReadError();
  uint64_t sectors = (size + SectorSize - 1) / SectorSize;
  std::vector<uint32_t> chain = Chain(start, sectors);
  if (chain.size() < sectors) ReadError();
  std::string out;
  out.reserve(size);
  for (uint32_t s : chain) {
    // Computed here, not by SectorOffset, so the document's partial last sector can still give the
    // n bytes needed.
    uint64_t at = uint64_t(s) * SectorSize + SectorBase;
    uint64_t n = std::min<uint64_t>(SectorSize, size - out.size());
    if (at + n > Bytes.size()) ReadError();
    out.append(Bytes.data() + at, n);
  }
  return out;
}

std::string TOLEStorage::ReadMiniChain(uint32_t start, uint64_t size) const {
  // Set before loading, so the load runs at most once per storage, even if it throws.
  if (!MiniStreamLoaded) {
    MiniStreamLoaded = true;
    // The MiniFAT and the mini stream (the root entry's chain) are loaded once, as far as
    // their chains go.
    std::vector<uint32_t> miniFat = Chain(FirstMiniFATSector, SectorCount);
    MiniFAT.clear();
    for (uint32_t s : miniFat) {
      uint64_t at = SectorOffset(s);
      for (uint32_t i = 0; i < SectorSize / 4; ++i)
        MiniFAT.push_back(Get32(Bytes, at + 4 * uint64_t(i)));
    }
    // ReadStream gets here only after FindTopLevel found an entry, so Directory has at least two
    // entries. A root chain shorter than rootSize raises nothing: the mini stream is simply
    // shorter.
    const DirEntry& root = Directory[0];
    uint64_t rootSize = std::min<uint64_t>(root.Size, Bytes.size());
    std::vector<uint32_t> chain = Chain(root.Start, (rootSize + SectorSize - 1) / SectorSize);
    for (uint32_t s : chain) {
      uint64_t at = SectorOffset(s);
      uint64_t n = std::min<uint64_t>(SectorSize, rootSize - MiniStream.size());
      MiniStream.append(Bytes.data() + at, n);
    }
  }
  // A small stream that its chain does not deliver in full reads as empty, as a document
  // whose mini stream was cut short.
  constexpr uint32_t kMiniSize = 64;
  std::string out;
  std::vector<bool> seen(MiniFAT.size());
  // MiniFAT[k] is the mini sector after k, whose 64 bytes start at k * 64. An end marker or
  // out-of-range k returns empty while bytes are still needed. Size 100 takes 64 bytes, then 36.
  for (uint32_t k = start; out.size() < size; k = MiniFAT[k]) {
    if (k >= MiniFAT.size() || uint64_t(k) * kMiniSize >= MiniStream.size()) return {};
    if (seen[k]) throw EBIFFReader("Damaged stream: a mini sector chain loops.");
    seen[k] = true;
    uint64_t n =
        std::min<uint64_t>({kMiniSize, size - out.size(), MiniStream.size() - uint64_t(k) * kMiniSize});
    out.append(MiniStream.data() + uint64_t(k) * kMiniSize, n);
    if (n < kMiniSize && out.size() < size) return {};
  }
  return out;
}

void TOLEStorage::LoadDirectory() {
  // Each 128-byte entry holds up to 32 UTF-16 name units, the name length at 64, type at 66, left,
  // right and child at 68, 72 and 76, and start and size at 116 and 120.
  for (uint32_t s : Chain(Get32(Bytes, 48), SectorCount)) {
    uint64_t at = SectorOffset(s);
    for (uint32_t e = 0; e < SectorSize / 128; ++e, at += 128) {
      // An entry without a name ends the directory.
      if (Get16(Bytes, at + 64) == 0) return;
      DirEntry entry;
      for (int i = 0; i < 32; ++i) {
        char16_t c = Get16(Bytes, at + 2 * uint64_t(i));
        if (c == 0) break;
        entry.Name += c;
      }
      entry.Type = static_cast<uint8_t>(Bytes[at + 66]);
      entry.Left = Get32(Bytes, at + 68);
      entry.Right = Get32(Bytes, at + 72);
      entry.Child = Get32(Bytes, at + 76);
      entry.Start = Get32(Bytes, at + 116);
      entry.Size = Get32(Bytes, at + 120);
      Directory.push_back(std::move(entry));
    }
  }
}

template <class Match> int TOLEStorage::FindTopLevel(Match match) const {
  if (Directory.size() < 2) return -1;
  // The sibling tree is searched node first, then left, then right; each entry once.
  std::vector<bool> seen(Directory.size());
  std::vector<uint32_t> stack{Directory[0].Child};
  while (!stack.empty()) {
    uint32_t i = stack.back();
    stack.pop_back();
    if (i == kNoEntry || i >= Directory.size() || seen[i]) continue;
    seen[i] = true;
    if (match(Directory[i])) return static_cast<int>(i);
    // Right is pushed first so Left is popped first.
    stack.push_back(Directory[i].Right);
    stack.push_back(Directory[i].Left);
  }
  return -1;
}

bool TOLEStorage::FileExists(const std::string& path) const {
  // "Workbook" and "/Workbook" both give folder "/". "/a/b" gives "/a/" and answers false.
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (folder != "/" || name.empty()) return false;
  return FindTopLevel([&](const DirEntry& e) { return SameName(e.Name, name, false); }) >= 0;
}

std::string TOLEStorage::ReadStream(const std::string& name) const {
  // Unlike FileExists, this skips entries of type 0 and ignores case.
  int index = FindTopLevel([&](const DirEntry& e) { return e.Type != 0 && SameName(e.Name, name, true); });
  if (index < 0) throw EBIFFReader("Unable to open /" + name);
  const DirEntry& e = Directory[static_cast<size_t>(index)];
  if (e.Size == 0) return {};
  if (e.Size > Bytes.size())
    throw EBIFFReader("Damaged stream: /" + name + " claims " + std::to_string(e.Size) +
                      " bytes, more than the document holds.");
  if (e.Size < MiniCutoff) return ReadMiniChain(e.Start, e.Size);
  return ReadChain(e.Start, e.Size);
}

bool TOLEStorage::StreamExists(TStream& source, const std::string& name) {
  int64_t position = source.GetPosition();
  bool found = false;
  try {
    source.SetPosition(0);
    unsigned char head[8] = {};
    // Only four signature bytes are tested here. For a mismatch in the other four, the constructor
    // mounts nothing and FileExists answers false.
    if (source.Read(head, 8) == 8 && head[0] == 0xD0 && head[1] == 0xCF && head[2] == 0x11 &&
        head[3] == 0xE0) {
      // holder is declared before storage, so anything StreamBytes keeps there outlives the
      // storage's view.
      std::string holder;
      TOLEStorage storage(StreamBytes(source, holder));
      found = storage.FileExists("/" + name);
    }
  } catch (const std::bad_alloc&) {
    source.SetPosition(position);
    throw;
  } catch (const std::exception&) {
    found = false;
  }
  source.SetPosition(position);
  return found;
}

std::string TOLEStorage::ReadOLEStream(TStream& source, const std::string& name) {
  std::string holder;
  TOLEStorage storage(StreamBytes(source, holder));
  return storage.ReadStream(name);
}

void TOLEStorage::ReadOLEStream(TStream& source, TStream& destination, const std::string& name) {
  std::string data = ReadOLEStream(source, name);
  // A memory stream is emptied; any other destination is only rewound.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&destination))
    memory->Clear();
  else
    destination.SetPosition(0);
  if (!data.empty()) destination.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}
