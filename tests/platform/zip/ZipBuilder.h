/*
 * Builds zip packages from RawEntry values: Deflate and Crc make raw deflate data and CRC-32 with
 * zlib, Stored, Deflated and ZeroBomb fill a RawEntry, and Build lays out each local header with
 * its data, then the central directory, then the end record. Build copies every field from the
 * RawEntry as given and recomputes nothing, so a test can change bytes, crc or size after making
 * an entry and the package carries the change. All offsets and counts are written as 32- or 16-bit
 * fields, with no zip64 records.
 */
#pragma once
// Writes zip packages byte by byte, so tests can make archives that no honest writer would:
// entries that lie about their size, bombs, damaged data.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ziptest {

// Level 9, memory level 9, and -15 window bits for raw deflate without a zlib header or trailer,
// the form zip method 8 stores. deflateBound plus 16 leaves room for a single Z_FINISH call, and
// total_out trims the buffer.
inline std::string Deflate(const std::string& data) {
  z_stream s{};
  if (deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  std::string out(deflateBound(&s, data.size()) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// CRC-32 of the whole data starting from 0, the checksum a zip header holds.
inline std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct RawEntry {
  std::string name;
  std::string stored; // the bytes as they sit in the archive
  // 0 stores the bytes as they are; 8 is deflate.
  std::uint16_t method = 0;
  // Checksum of the uncompressed data.
  std::uint32_t crc = 0;
  std::uint32_t size = 0; // declared uncompressed size
};

inline RawEntry Stored(const std::string& name, const std::string& data) {
  return {name, data, 0, Crc(data), static_cast<std::uint32_t>(data.size())};
}

inline RawEntry Deflated(const std::string& name, const std::string& data) {
  return {name, Deflate(data), 8, Crc(data), static_cast<std::uint32_t>(data.size())};
}

// 2^20 * mib zero bytes as one deflate stream of about 1 KB per MiB, made without ever
// holding the zeros: after a full flush the compressor's output for each further MiB of
// zeros is the same bytes, so they are repeated.
inline RawEntry ZeroBomb(const std::string& name, unsigned mib) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string zeros(1 << 20, '\0');
  std::string buf(1 << 20, '\0');
  auto run = [&](bool input, int flush) {
    s.next_in = reinterpret_cast<Bytef*>(zeros.data());
    s.avail_in = input ? static_cast<uInt>(zeros.size()) : 0;
    s.next_out = reinterpret_cast<Bytef*>(buf.data());
    s.avail_out = static_cast<uInt>(buf.size());
    deflate(&s, flush);
    return buf.substr(0, buf.size() - s.avail_out);
  };
  // The first MiB's output opens the stream and differs from later ones, so it is kept apart;
  // after a full flush the second MiB's output is the piece that repeats.
  std::string first = run(true, Z_FULL_FLUSH);
  std::string next = run(true, Z_FULL_FLUSH);
  // No more input, so this only closes the stream with a final block.
  std::string end = run(false, Z_FINISH);
  deflateEnd(&s);
  std::string data = first;
  // mib - 1 copies of the repeating piece follow the first, giving mib MiB once inflated.
  for (unsigned i = 1; i < mib; ++i)
    data += next;
  data += end;
  uLong crc1 = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong crc = crc1;
  for (unsigned i = 1; i < mib; ++i)
    crc = crc32_combine(crc, crc1, static_cast<z_off_t>(zeros.size()));
  // The declared size fits 32 bits only for mib below 4096; 1024 gives 2^30.
  return {name, data, 8, static_cast<std::uint32_t>(crc),
          static_cast<std::uint32_t>(std::uint64_t(mib) << 20)};
}

inline std::string Build(const std::vector<RawEntry>& entries) {
  std::string out, dir;
  // Fields are written little-endian, as zip requires.
  auto u16 = [](std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
  };
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xffff);
    u16(s, v >> 16);
  };
  for (const RawEntry& e : entries) {
    // Where this local header starts, recorded in the directory entry so a reader can find the
    // data.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // Local header: signature, version 20, flags, method, fixed time and date, crc, stored size,
    // declared size, name length, and extra length 0, then the name and the bytes.
    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, 0);
    u16(out, e.method);
    u16(out, 0);
    u16(out, 0x21);
    u32(out, e.crc);
    u32(out, static_cast<std::uint32_t>(e.stored.size()));
    u32(out, e.size);
    u16(out, static_cast<std::uint32_t>(e.name.size()));
    u16(out, 0);
    out += e.name;
    out += e.stored;

    // The directory entry repeats the local fields after a made-by version, then writes zero
    // comment length, disk, internal and external attributes, followed by the local header's
    // offset and the name.
    u32(dir, 0x02014b50);
    u16(dir, 20);
    u16(dir, 20);
    u16(dir, 0);
    u16(dir, e.method);
    u16(dir, 0);
    u16(dir, 0x21);
    u32(dir, e.crc);
    u32(dir, static_cast<std::uint32_t>(e.stored.size()));
    u32(dir, e.size);
    u16(dir, static_cast<std::uint32_t>(e.name.size()));
    u16(dir, 0);
    u16(dir, 0);
    u16(dir, 0);
    u16(dir, 0);
    u32(dir, 0);
    u32(dir, offset);
    dir += e.name;
  }
  // The directory begins right after the last entry's data.
  std::uint32_t dirOffset = static_cast<std::uint32_t>(out.size());
  out += dir;
  // End record: zero disk numbers, the entry count for this disk and in total, the directory's
  // size and offset, and no comment.
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u32(out, static_cast<std::uint32_t>(dir.size()));
  u32(out, dirOffset);
  u16(out, 0);
  return out;
}

} // namespace ziptest
