#pragma once
// Compound documents (the container of .xls files) and BIFF records built in memory: what the
// Excel reader tests, the fuzz target and the benchmark read, and what the hostile-container
// tests damage on purpose. The layout is kept simple and reported, so a test can find the
// field it changes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

inline void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// Where the parts of a built document lie (file offsets).
struct CfbLayout {
  uint32_t SectorSize = 512;
  size_t SectorBase = 512;
  size_t DirOffset = 0;              // first directory sector
  std::vector<size_t> FatOffsets;    // each FAT sector
  std::vector<size_t> DifatOffsets;  // each DIFAT sector
  std::vector<uint32_t> StreamStart; // first sector (or mini sector) of each stream
  size_t EntryOffset(size_t entry) const { return DirOffset + 128 * entry; } // first dir sector only
  size_t SectorOffset(uint32_t s) const { return SectorBase + size_t(s) * SectorSize; }
};

// A version 3 (sector shift 9) or version 4 (shift 12) document whose root storage holds the
// streams, in order, as a chain of right siblings. Streams below 4096 bytes go to the mini
// stream; more than 109 FAT sectors are listed in DIFAT sectors.
inline std::string CompoundFile(const std::vector<std::pair<std::string, std::string>>& streams,
                                uint16_t sectorShift = 9, CfbLayout* layout = nullptr) {
  const uint32_t S = 1u << sectorShift, E = S / 4;
  const uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
  CfbLayout lay;
  lay.SectorSize = S;
  lay.SectorBase = S < 512 ? 512 : S;
  std::vector<std::string> sectors;
  std::vector<uint32_t> fat;
  auto addChain = [&](const std::string& data) -> uint32_t {
    if (data.empty()) return kEnd;
    uint32_t first = static_cast<uint32_t>(sectors.size());
    for (size_t at = 0; at < data.size(); at += S) {
      std::string sec = data.substr(at, S);
      sec.resize(S, '\0');
      sectors.push_back(sec);
      fat.push_back(static_cast<uint32_t>(sectors.size()));
    }
    fat.back() = kEnd;
    return first;
  };
  // Small streams into the mini stream, 64-byte mini sectors with their own MiniFAT.
  std::string mini;
  std::vector<uint32_t> miniFat;
  lay.StreamStart.assign(streams.size(), kEnd);
  for (size_t i = 0; i < streams.size(); ++i) {
    const std::string& d = streams[i].second;
    if (d.empty() || d.size() >= 4096) continue;
    uint32_t first = static_cast<uint32_t>(mini.size() / 64);
    for (size_t at = 0; at < d.size(); at += 64) {
      std::string ms = d.substr(at, 64);
      ms.resize(64, '\0');
      mini += ms;
      miniFat.push_back(static_cast<uint32_t>(mini.size() / 64));
    }
    miniFat.back() = kEnd;
    lay.StreamStart[i] = first;
  }
  for (size_t i = 0; i < streams.size(); ++i)
    if (streams[i].second.size() >= 4096) lay.StreamStart[i] = addChain(streams[i].second);
  uint32_t miniStart = addChain(mini);
  std::string miniFatBytes;
  for (uint32_t v : miniFat)
    for (int k = 0; k < 4; ++k)
      miniFatBytes += static_cast<char>((v >> (8 * k)) & 0xFF);
  while (!miniFatBytes.empty() && miniFatBytes.size() % S)
    miniFatBytes += "\xFF\xFF\xFF\xFF";
  uint32_t miniFatStart = addChain(miniFatBytes);
  // Directory: root, then one entry per stream.
  std::string dir;
  auto entry = [&](const std::string& name, uint8_t type, uint32_t right, uint32_t child, uint32_t start,
                   uint64_t size) {
    std::string e(128, '\0');
    for (size_t k = 0; k < name.size() && k < 31; ++k)
      Put16(e, 2 * k, static_cast<unsigned char>(name[k]));
    Put16(e, 64, static_cast<uint16_t>((name.size() + 1) * 2));
    e[66] = static_cast<char>(type);
    e[67] = 1;
    Put32(e, 68, kFree);
    Put32(e, 72, right);
    Put32(e, 76, child);
    Put32(e, 116, start);
    Put32(e, 120, static_cast<uint32_t>(size));
    Put32(e, 124, static_cast<uint32_t>(size >> 32));
    dir += e;
  };
  entry("Root Entry", 5, kFree, streams.empty() ? kFree : 1, miniStart, mini.size());
  for (size_t i = 0; i < streams.size(); ++i)
    entry(streams[i].first, 2, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : kFree, kFree,
          lay.StreamStart[i], streams[i].second.size());
  while (dir.size() % S)
    dir += std::string(128, '\0');
  uint32_t dirStart = addChain(dir);
  // FAT and DIFAT sectors at the end: F FAT sectors must map every sector, themselves included.
  uint32_t data = static_cast<uint32_t>(sectors.size()), F = 1, X = 0;
  for (;;) {
    X = F > 109 ? (F - 109 + E - 2) / (E - 1) : 0;
    if (uint64_t(F) * E >= uint64_t(data) + F + X) break;
    ++F;
  }
  std::vector<uint32_t> fatSectors, difatSectors;
  for (uint32_t i = 0; i < F; ++i) {
    fatSectors.push_back(static_cast<uint32_t>(sectors.size()));
    sectors.emplace_back(S, '\0');
    fat.push_back(kFatSect);
  }
  for (uint32_t i = 0; i < X; ++i) {
    difatSectors.push_back(static_cast<uint32_t>(sectors.size()));
    sectors.emplace_back(S, '\0');
    fat.push_back(kDifSect);
  }
  fat.resize(size_t(F) * E, kFree);
  for (uint32_t i = 0; i < F; ++i)
    for (uint32_t k = 0; k < E; ++k)
      Put32(sectors[fatSectors[i]], 4 * k, fat[size_t(i) * E + k]);
  for (uint32_t i = 0; i < X; ++i) {
    std::string& sec = sectors[difatSectors[i]];
    for (uint32_t k = 0; k + 1 < E; ++k) {
      size_t n = 109 + size_t(i) * (E - 1) + k;
      Put32(sec, 4 * k, n < F ? fatSectors[n] : kFree);
    }
    Put32(sec, 4 * (E - 1), i + 1 < X ? difatSectors[i + 1] : kEnd);
  }
  std::string header(512, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), sig, 8);
  Put16(header, 24, 0x3E);
  Put16(header, 26, sectorShift == 12 ? 4 : 3);
  Put16(header, 28, 0xFFFE);
  Put16(header, 30, sectorShift);
  Put16(header, 32, 6);
  Put32(header, 44, F);
  Put32(header, 48, dirStart);
  Put32(header, 56, 4096);
  Put32(header, 60, miniFatStart);
  Put32(header, 64, static_cast<uint32_t>(miniFatBytes.size() / S));
  Put32(header, 68, X ? difatSectors[0] : kEnd);
  Put32(header, 72, X);
  for (uint32_t i = 0; i < 109; ++i)
    Put32(header, 76 + 4 * i, i < F ? fatSectors[i] : kFree);
  header.resize(lay.SectorBase, '\0');
  std::string out = header;
  for (const std::string& s : sectors)
    out += s;
  lay.DirOffset = lay.SectorOffset(dirStart);
  for (uint32_t s : fatSectors)
    lay.FatOffsets.push_back(lay.SectorOffset(s));
  for (uint32_t s : difatSectors)
    lay.DifatOffsets.push_back(lay.SectorOffset(s));
  if (layout) *layout = lay;
  return out;
}

// ---- BIFF records -------------------------------------------------------------------------------

// A record body built field by field (little-endian).
struct Body {
  std::string b;
  Body& U8(uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    return *this;
  }
  Body& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Body& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Body& F64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
  Body& Bytes(std::string_view s) {
    b += s;
    return *this;
  }
  // A BIFF8 string of 8-bit characters (option byte 0) without its length.
  Body& Chars8(std::string_view s) { return U8(0).Bytes(s); }
  // A BIFF8 string of 16-bit characters (option byte 1) without its length.
  Body& Chars16(const std::u16string& s) {
    U8(1);
    for (char16_t c : s)
      U16(c);
    return *this;
  }
};

inline std::string Record(uint16_t id, const Body& body) {
  Body h;
  h.U16(id).U16(static_cast<uint32_t>(body.b.size()));
  return h.b + body.b;
}
inline std::string Record(uint16_t id, std::string_view raw) {
  Body h;
  h.U16(id).U16(static_cast<uint32_t>(raw.size()));
  return h.b + std::string(raw);
}

// BOF of BIFF8 (version 0x0600) or BIFF5 (0x0500); type 5 globals, 0x10 worksheet, 0x20 chart.
inline std::string Bof(bool biff8, uint16_t type) {
  Body b;
  b.U16(biff8 ? 0x0600 : 0x0500).U16(type).U16(0x0DBB).U16(0x07CC);
  if (biff8) b.U32(0).U32(6);
  return Record(0x0809, b);
}
inline std::string Eof() {
  return Record(0x000A, Body{});
}

// A workbook stream with the fonts, number formats and XFs below, extra globals records and
// one substream per sheet (name, cell records). XF indexes of the cells:
//   0 general, 1 format 14 (short date), 2 "@" (text), 3 format 164 "yyyy-mm-dd hh:mm",
//   4 format 46 "[h]:mm:ss" (time interval), 5 format 10 "0.00%".
inline std::string BiffWorkbook(bool biff8, const std::vector<std::pair<std::string, std::string>>& sheets,
                                const std::string& extraGlobals = "", bool withCodePage = true) {
  std::string s = Bof(biff8, 5);
  if (withCodePage) s += Record(0x0042, Body().U16(biff8 ? 1200 : 1252));
  for (int i = 0; i < 5; ++i) {
    Body f;
    f.U16(200).U16(0).U16(0x7FFF).U16(i == 1 ? 700 : 400).U16(0).U8(0).U8(0).U8(0).U8(0);
    if (biff8)
      f.U8(5).Chars8("Arial");
    else
      f.U8(5).Bytes("Arial");
    s += Record(0x0031, f);
  }
  Body fmt;
  if (biff8)
    fmt.U16(164).U16(16).Chars8("yyyy-mm-dd hh:mm");
  else
    fmt.U16(164).U8(16).Bytes("yyyy-mm-dd hh:mm");
  s += Record(0x041E, fmt);
  for (uint32_t format : {0u, 14u, 49u, 164u, 46u, 10u}) {
    Body x;
    x.U16(0).U16(format).U16(1).U8(0x20).U8(0);
    if (biff8)
      x.U8(0).U8(0).U32(0).U32(0).U16(0x20C0);
    else
      x.U32(0x20C0).U32(0);
    s += Record(0x00E0, x);
  }
  s += extraGlobals;
  for (const auto& sheet : sheets) {
    Body b;
    b.U32(0).U8(0).U8(0).U8(static_cast<uint32_t>(sheet.first.size()));
    if (biff8)
      b.Chars8(sheet.first);
    else
      b.Bytes(sheet.first);
    s += Record(0x0085, b);
  }
  s += Eof();
  for (const auto& sheet : sheets)
    s += Bof(biff8, 0x10) + sheet.second + Eof();
  return s;
}

// Cell records (row, column, XF first).
inline std::string NumberRec(uint32_t row, uint32_t col, uint32_t xf, double v) {
  return Record(0x0203, Body().U16(row).U16(col).U16(xf).F64(v));
}
inline std::string RKRec(uint32_t row, uint32_t col, uint32_t xf, uint32_t rk) {
  return Record(0x027E, Body().U16(row).U16(col).U16(xf).U32(rk));
}
inline std::string Label8Rec(uint32_t row, uint32_t col, uint32_t xf, std::string_view text) {
  return Record(0x0204,
                Body().U16(row).U16(col).U16(xf).U16(static_cast<uint32_t>(text.size())).Chars8(text));
}
inline std::string Label5Rec(uint32_t row, uint32_t col, uint32_t xf, std::string_view bytes) {
  return Record(0x0204,
                Body().U16(row).U16(col).U16(xf).U16(static_cast<uint32_t>(bytes.size())).Bytes(bytes));
}

} // namespace testsupport
