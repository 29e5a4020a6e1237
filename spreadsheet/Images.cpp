/*
 * Finds the pixel size and resolution of pictures from their headers and keeps a registry of
 * picture formats. Each reader checks its format's signature, fills width and height in pixels and
 * resolution in dots per inch, and returns false when the data is not its format. The reader for
 * each format is registered once during static initialisation into a function-local table, and the
 * it... constants hold the returned indexes. GetImageSize runs one chosen reader or tries them all
 * in order, GetImageInfo turns its result into inches, and TsEmbeddedObj copies picture data into
 * its own memory stream and classifies it through the same path.
 */
#include "spreadsheet/Images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadUtils.h"

namespace {
// Fails on a negative position or a short read; the stream is left after whatever was read.
bool ReadAt(TStream& s, int64_t pos, void* buf, int64_t n) {
  if (pos < 0) return false;
  s.SetPosition(pos);
  return s.Read(buf, n) == n;
}
// Reads from the current position, so callers rely on the position left by the previous read.
bool ReadN(TStream& s, void* buf, int64_t n) {
  return s.Read(buf, n) == n;
}
uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t BE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Resolution defaults to 96 when no physical-size chunk with unit 1 is found.
bool ReadPNG(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  dx = dy = 96;
  uint8_t b[26];
  if (!ReadAt(s, 0, b, 8)) return false;
  static const uint8_t sig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(b, sig, 8) != 0) return false;
  if (!ReadAt(s, 16, b, 8)) return false;
  w = BE16(b + 2); // the low halves of the 32-bit IHDR fields
  h = BE16(b + 6);
  int64_t size = s.GetSize();
  int64_t pos = 8;
  // Chunk walk: each chunk takes 8 bytes of length and type, then its data and a 4-byte check
  // value. The walk starts at the first chunk after the signature.
  while (pos + 8 <= size) {
    uint8_t c[8];
    if (!ReadAt(s, pos, c, 8)) break;
    uint32_t len = BE32(c);
    if (std::memcmp(c + 4, "pHYs", 4) == 0) {
      uint8_t p[9];
      // The 9 bytes are two 32-bit per-unit counts and a unit byte. Unit 1 counts per metre, so
      // multiplying by 0.0254 gives dots per inch; 3780 becomes about 96.
      if (ReadN(s, p, 9) && p[8] == 1) {
        dx = BE32(p) * 0.0254;
        dy = BE32(p + 4) * 0.0254;
      }
      break;
    }
    pos += 8 + static_cast<int64_t>(len) + 4;
  }
  return true;
}

// Offsets inside the data are relative to the current stream position. This lets JPEG call it on
// embedded data; the TIFF registration seeks to 0 first.
bool ReadTIFF(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  int64_t base = s.GetPosition();
  uint8_t hd[8];
  if (!ReadN(s, hd, 8)) return false;
  bool le;
  if (hd[0] == 'I' && hd[1] == 'I')
    le = true;
  else if (hd[0] == 'M' && hd[1] == 'M')
    le = false;
  else
    return false;
  // Byte order for every multi-byte field, chosen by the "II" or "MM" mark.
  auto u16 = [le](const uint8_t* p) { return le ? LE16(p) : BE16(p); };
  auto u32 = [le](const uint8_t* p) { return le ? LE32(p) : BE32(p); };
  if (u16(hd + 2) != 42) return false;
  w = h = 0;
  dx = dy = 0;
  uint32_t unit = 0;
  uint8_t cnt[2];
  // The directory begins with a 2-byte entry count followed by 12-byte entries. Only this first
  // directory is read.
  if (!ReadAt(s, base + u32(hd + 4), cnt, 2)) return false;
  int n = u16(cnt);
  int64_t entryPos = base + u32(hd + 4) + 2;
  for (int i = 0; i < n; ++i, entryPos += 12) {
    uint8_t e[12];
    if (!ReadAt(s, entryPos, e, 12)) break;
    uint16_t tag = u16(e), type = u16(e + 2);
    // Type 3 entries keep a 16-bit value in the first two bytes of the value field; other types
    // are read as 32 bits.
    uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    switch (tag) {
    case 256:
      w = value;
      break;
    case 257:
      h = value;
      break;
    case 282:
    case 283: {
      uint8_t r[8];
      // Both resolution tags point to a numerator and denominator pair. A zero denominator gives 0
      // rather than dividing.
      if (ReadAt(s, base + u32(e + 8), r, 8)) {
        uint32_t den = u32(r + 4);
        double v = den ? static_cast<double>(u32(r)) / den : 0;
        (tag == 282 ? dx : dy) = v;
      }
      break;
    }
    case 296:
      unit = value;
      break;
    default:
      break;
    }
    // Stops early once size, both resolutions and the unit are all known.
    if (w > 0 && h > 0 && dx > 0 && dy > 0 && unit != 0) break;
  }
  // Unit 1 means no absolute unit, so 96 is assumed. Unit 3 values are per centimetre and become
  // per inch by multiplying by 2.54.
  if (unit == 1)
    dx = dy = 96;
  else if (unit == 3) {
    dx *= 2.54;
    dy *= 2.54;
  }
  return true;
}

bool ReadJPEG(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  uint8_t b[12];
  if (!ReadAt(s, 0, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return false;
  // -1 marks a resolution not yet found; unit -1 means no JFIF segment was seen.
  dx = dy = -1;
  int unit = -1;
  int64_t size = s.GetSize();
  int64_t pos = 2;
  // Segment walk: the marker, then a big-endian length that includes its own two bytes, so the
  // next marker is at pos + 2 + len. A byte other than 0xFF ends the walk.
  while (pos < size) {
    if (!ReadAt(s, pos, b, 4) || b[0] != 0xFF) break;
    uint8_t marker = b[1];
    uint16_t len = BE16(b + 2);
    // Frame header: after the length come one precision byte, then height, then width.
    if (marker >= 0xC0 && marker <= 0xC3) {
      if (len < 4) return false;
      uint8_t f[5];
      if (!ReadN(s, f, 5)) return false;
      h = BE16(f + 1);
      w = BE16(f + 3);
    } else if (marker == 0xD9) {
      break;
    } else if (marker == 0xE0) {
      // This segment is read as a 5-byte identifier, two version bytes, the unit byte, and 16-bit
      // horizontal and vertical densities.
      if (len < 12) return false;
      if (!ReadN(s, b, 12)) return false;
      if (std::memcmp(b, "JFIF", 4) != 0) break;
      unit = b[7];
      dx = BE16(b + 8);
      dy = BE16(b + 10);
    } else if (marker == 0xE1) {
      // Skips the marker, the length and a 6-byte identifier to reach the embedded TIFF header. If
      // that header cannot be read, the whole JPEG is rejected.
      s.SetPosition(pos + 4 + 6);
      uint32_t tw = 0, th = 0;
      double tx = 0, ty = 0;
      if (!ReadTIFF(s, tw, th, tx, ty)) return false;
      if (tx > 0) dx = tx;
      if (ty > 0) dy = ty;
    }
    pos += 2 + static_cast<int64_t>(len); // the length counts from its own field
  }
  // Unit 0 gives only an aspect ratio, so 96 is used. Unit 2 is per centimetre. Resolution taken
  // only from the TIFF data keeps unit -1 and is already per inch.
  if (dx < 0 || dy < 0 || unit == 0)
    dx = dy = 96;
  else if (unit == 2) {
    dx *= 2.54;
    dy *= 2.54;
  }
  return true;
}

bool ReadBMP(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  uint8_t b[54];
  if (!ReadAt(s, 0, b, 54) || b[0] != 'B' || b[1] != 'M') return false;
  const uint8_t* info = b + 14;
  // Heights are negative for top-down bitmaps, so absolute values are taken.
  w = static_cast<uint32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(LE32(info + 4)))));
  h = static_cast<uint32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(LE32(info + 8)))));
  dx = dy = 72;
  // Headers of 40 bytes or more carry pixels per metre; 2835 × 0.0254 gives about 72. A zero value
  // falls back to 72.
  if (LE32(info) >= 40) {
    dx = static_cast<int32_t>(LE32(info + 24)) * 0.0254;
    dy = static_cast<int32_t>(LE32(info + 28)) * 0.0254;
  }
  if (dx == 0) dx = 72;
  if (dy == 0) dy = 72;
  return true;
}

bool ReadGIF(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  uint8_t b[13];
  if (!ReadAt(s, 0, b, 13)) return false;
  if (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0) return false;
  dx = dy = 96;
  int64_t pos = 13;
  // Skips the global colour table when flag bit 7 is set: 3 × 2^(n+1) bytes, so n = 7 skips 768
  // bytes.
  if (b[10] & 0x80) pos += 3 * (int64_t{1} << ((b[10] & 7) + 1));
  s.SetPosition(pos);
  uint8_t c;
  // Scans byte by byte for the first image descriptor and takes its width and height, found after
  // the left and top positions. With no descriptor the size stays 0 and the reader still succeeds.
  while (ReadN(s, &c, 1)) {
    if (c == 0x2C) {
      uint8_t d[9];
      if (ReadN(s, d, 9)) {
        w = LE16(d + 4);
        h = LE16(d + 6);
      }
      break;
    }
  }
  return true;
}

// Returns the text after the first occurrence of name, skipping spaces, "=" and double quotes, up
// to the next double quote.
std::string SvgAttr(const std::string& lowerAttrs, const std::string& name) {
  size_t p = lowerAttrs.find(name);
  if (p == std::string::npos) return {};
  p += name.size();
  while (p < lowerAttrs.size() && (lowerAttrs[p] == ' ' || lowerAttrs[p] == '=' || lowerAttrs[p] == '"'))
    ++p;
  size_t e = lowerAttrs.find('"', p);
  return lowerAttrs.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

double SvgLengthInches(const std::string& v) {
  if (!v.empty() && std::isdigit(static_cast<unsigned char>(v.back()))) {
    // a plain number counts as millimetres; the text uses "." as decimal point
    return mmToIn(HTMLLengthStrToPts(v, "pt"));
  }
  return PtsToIn(HTMLLengthStrToPts(v, "pt"));
}

// Resolution is taken as 100 per inch, so a 2-inch side becomes 200 pixels.
bool ReadSVG(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  int64_t size = s.GetSize();
  if (size <= 0) return false;
  // Pictures are small; a hostile size is cut at 16 MiB for the scan.
  const std::string data = ReadStreamHead(s, std::min<int64_t>(size, 16 << 20));
  size_t p = data.find("<svg ");
  if (p == std::string::npos) return false;
  size_t e = data.find('>', p);
  std::string attrs = data.substr(p + 5, e == std::string::npos ? std::string::npos : e - p - 5);
  std::string lower = attrs;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  dx = dy = 100;
  std::string width = SvgAttr(lower, "width"), height = SvgAttr(lower, "height"),
              vb = SvgAttr(lower, "viewbox");
  // The viewBox is split on single spaces, and only exactly four parts use it.
  std::vector<std::string> parts;
  {
    size_t a = 0;
    while (true) {
      size_t b = vb.find(' ', a);
      parts.push_back(vb.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b == std::string::npos) break;
      a = b + 1;
    }
  }
  // Rounds half up on the absolute value, so negative lengths give positive sizes.
  auto round = [](double v) { return static_cast<uint32_t>(std::max(0.0, std::floor(std::fabs(v) + 0.5))); };
  if (!vb.empty() && parts.size() == 4) {
    double vw = SvgLengthInches(parts[2]), vh = SvgLengthInches(parts[3]);
    double pw = vw * dx, ph = vh * dy;
    // Percent sizes scale the viewBox: width "50%" with a 2-inch viewBox width gives 0.5 × 2 × 100
    // = 100 pixels.
    if (!width.empty() && width.back() == '%') pw = std::atof(width.c_str()) / 100 * vw * dx;
    if (!height.empty() && height.back() == '%') ph = std::atof(height.c_str()) / 100 * vh * dy;
    w = round(pw);
    h = round(ph);
  } else {
    w = width.empty() ? 0 : round(PtsToIn(HTMLLengthStrToPts(width, "pt")) * dx);
    h = height.empty() ? 0 : round(PtsToIn(HTMLLengthStrToPts(height, "pt")) * dy);
  }
  return true;
}

bool ReadWMF(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  uint8_t b[22];
  if (!ReadAt(s, 0, b, 22)) return false;
  static const uint8_t key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
  if (std::memcmp(b, key, 4) != 0) return false;
  // Signed 16-bit corners: width and height are the distances between opposite corners, and the
  // word at offset 14 serves as both resolutions.
  auto i16 = [&](int o) { return static_cast<int16_t>(LE16(b + o)); };
  w = static_cast<uint32_t>(std::abs(i16(10) - i16(6)));
  h = static_cast<uint32_t>(std::abs(i16(12) - i16(8)));
  dx = dy = LE16(b + 14);
  return true;
}

bool ReadEMF(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  uint8_t b[88];
  if (!ReadAt(s, 0, b, 88)) return false;
  if (std::memcmp(b + 40, " EMF", 4) != 0) return false;
  auto i32 = [&](int o) { return static_cast<int64_t>(static_cast<int32_t>(LE32(b + o))); };
  // The frame is measured in hundredths of a millimetre, 2540 to the inch, so a frame 2540 units
  // wide comes out as 1 inch in GetImageInfo.
  w = static_cast<uint32_t>(std::llabs(i32(32) - i32(24)));
  h = static_cast<uint32_t>(std::llabs(i32(36) - i32(28)));
  dx = dy = 2540;
  return true;
}

bool ReadPCX(TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
  uint8_t b[126];
  if (!ReadAt(s, 0, b, 126)) return false;
  if (b[0] != 10 && b[0] != 205) return false;
  // The window corners are inclusive, so 0 to 99 gives 100 pixels.
  w = static_cast<uint32_t>(std::abs(LE16(b + 8) - LE16(b + 4)) + 1);
  h = static_cast<uint32_t>(std::abs(LE16(b + 10) - LE16(b + 6)) + 1);
  dx = LE16(b + 12);
  dy = LE16(b + 14);
  return true;
}

// Function-local static, so the table exists before the first registration, whatever order static
// initialisers run in.
std::vector<TImageTypeRecord>& Table() {
  static std::vector<TImageTypeRecord> table;
  return table;
}
} // namespace

// Returns the new entry's index; these indexes are what the it... constants and typeIndex refer
// to.
int RegisterImageType(const std::string& mimeType, const std::string& ext, TsImageSizeReader reader) {
  Table().push_back({ext, mimeType, reader});
  return static_cast<int>(Table().size()) - 1;
}

const std::vector<TImageTypeRecord>& ImageTypes() {
  return Table();
}

const int itPNG = RegisterImageType("image/png", "png", ReadPNG);
const int itJPEG = RegisterImageType("image/jpeg", "jpg|jpeg|jfif|jfe", ReadJPEG);
const int itTIFF = RegisterImageType("image/tiff", "tif|tiff",
                                     [](TStream& s, uint32_t& w, uint32_t& h, double& dx, double& dy) {
                                       s.SetPosition(0);
                                       return ReadTIFF(s, w, h, dx, dy);
                                     });
const int itBMP = RegisterImageType("image/bmp", "bmp|dib", ReadBMP);
const int itGIF = RegisterImageType("image/gif", "gif", ReadGIF);
const int itSVG = RegisterImageType("image/svg+xml", "svg", ReadSVG);
const int itWMF = RegisterImageType("application/x-msmetafile", "wmf", ReadWMF);
const int itEMF = RegisterImageType("image/x-emf", "emf", ReadEMF);
const int itPCX = RegisterImageType("image/pcx", "pcx", ReadPCX);

int GetImageSize(TStream& stream, uint32_t& width, uint32_t& height, double& dpiX, double& dpiY,
                 int typeIndex) {
  const auto& t = ImageTypes();
  // Output parameters are written only when the reader succeeds. Any exception other than running
  // out of memory counts as "not this format".
  auto run = [&](size_t i) {
    stream.SetPosition(0);
    uint32_t w = 0, h = 0;
    double x = 0, y = 0;
    try {
      if (!t[i].SizeReader(stream, w, h, x, y)) return false;
    } catch (const std::exception& Caught) {
      RethrowIfOutOfMemory(Caught);
      return false; // a malformed length text in an SVG is not this reader's format
    }
    width = w;
    height = h;
    dpiX = x;
    dpiY = y;
    return true;
  };
  // A valid typeIndex runs only that reader. Any other value tries every reader in registration
  // order and returns the first that accepts the data, or -1.
  if (typeIndex >= 0 && static_cast<size_t>(typeIndex) < t.size())
    return run(static_cast<size_t>(typeIndex)) ? typeIndex : -1;
  for (size_t i = 0; i < t.size(); ++i)
    if (run(i)) return static_cast<int>(i);
  return -1;
}

int GetImageInfo(TStream& stream, double& widthInches, double& heightInches, int typeIndex) {
  uint32_t w = 0, h = 0;
  double dx = 0, dy = 0;
  int r = GetImageSize(stream, w, h, dx, dy, typeIndex);
  if (r != -1) {
    // A picture without a usable resolution counts at screen resolution.
    widthInches = w / (dx > 0 ? dx : 96.0);
    heightInches = h / (dy > 0 ? dy : 96.0);
  }
  return r;
}

std::string GetImageTypeExt(int index) {
  const auto& t = ImageTypes();
  if (index < 0 || static_cast<size_t>(index) >= t.size()) return {};
  const std::string& e = t[static_cast<size_t>(index)].Ext;
  // The first of the "|"-separated extensions, so "jpg|jpeg|jfif|jfe" gives "jpg".
  return e.substr(0, e.find('|'));
}

std::string GetImageMimeType(int index) {
  const auto& t = ImageTypes();
  if (index < 0 || static_cast<size_t>(index) >= t.size()) return {};
  return t[static_cast<size_t>(index)].MimeType;
}

TsEmbeddedObj::TsEmbeddedObj() = default;
TsEmbeddedObj::~TsEmbeddedObj() = default;

bool TsEmbeddedObj::LoadFromStream(TStream& stream, const std::string& fileName, int64_t size) {
  // Each load replaces the previous data.
  Stream = std::make_unique<TMemoryStream>();
  // A negative size copies the whole stream from its start. Otherwise at most the bytes left after
  // the current position are copied, so a size that is too large is cut and an exhausted stream
  // gives 0.
  if (size < 0) {
    stream.SetPosition(0);
    size = stream.GetSize();
  } else {
    size = std::min(size, std::max<int64_t>(0, stream.GetSize() - stream.GetPosition()));
  }
  if (size > 0) Stream->CopyFrom(stream, size);
  if (!CheckStream(itUnknown)) return false;
  // The file name is kept only when the data was recognised.
  FileName = fileName;
  return true;
}

bool TsEmbeddedObj::CheckStream(int typeIndex) {
  if (!Stream) return false;
  // Widths and heights are stored in inches as computed by GetImageInfo.
  ImageType = GetImageInfo(*Stream, ImageWidth, ImageHeight, typeIndex);
  return ImageType != itUnknown;
}
