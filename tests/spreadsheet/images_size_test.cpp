/*
 * Builds minimal PNG, JPEG and BMP byte streams in memory and checks that GetImageSize reports
 * their type, pixel size and resolution in dots per inch. Further tests cover size in inches from
 * GetImageInfo, unknown data, the order in which readers are tried and restricting the check to
 * one type. They also cover SVG sizing, the extension and MIME lookups, and loading into
 * TsEmbeddedObj.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Images.h"

namespace {

// Appends v as four bytes, most significant first; LE32 writes the same bytes least significant
// first.
void BE32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void LE32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes the signature, an IHDR chunk with width and height, an optional pHYs chunk with ppm
// pixels per metre on both axes, and IEND. Every CRC is written as zero.
std::string Png(uint32_t w, uint32_t h, bool phys, uint32_t ppm = 3780) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  BE32(s, 13);
  s += "IHDR";
  BE32(s, w);
  BE32(s, h);
  s += std::string("\x08\x02\x00\x00\x00", 5);
  BE32(s, 0); // crc
  if (phys) {
    BE32(s, 9);
    s += "pHYs";
    BE32(s, ppm);
    BE32(s, ppm);
    s += '\x01';
    BE32(s, 0);
  }
  BE32(s, 0);
  s += "IEND";
  BE32(s, 0);
  return s;
}

// The unit and density go into the JFIF header, with the density written twice, once per axis.
std::string Jpeg(uint8_t unit, uint16_t density) {
  std::string s("\xFF\xD8", 2);
  s += std::string("\xFF\xE0\x00\x10", 4);
  s += std::string("JFIF\0\x01\x02", 7);
  s += static_cast<char>(unit);
  s += static_cast<char>(density >> 8);
  s += static_cast<char>(density & 0xFF);
  s += static_cast<char>(density >> 8);
  s += static_cast<char>(density & 0xFF);
  s += std::string("\0\0", 2);
  s += std::string("\xFF\xC0\x00\x11\x08\x00\x64\x00\xC8", 9); // 100 high, 200 wide
  s += std::string(12, '\0');
  s += std::string("\xFF\xD9", 2);
  return s;
}

// A negative h gives a top-down bitmap. The resolution is fixed at 3780 pixels per metre.
std::string Bmp(int32_t w, int32_t h) {
  std::string s = "BM";
  s += std::string(12, '\0');
  LE32(s, 40);
  LE32(s, static_cast<uint32_t>(w));
  LE32(s, static_cast<uint32_t>(h));
  s += std::string(12, '\0');
  LE32(s, 3780);
  LE32(s, 3780);
  s += std::string(8, '\0');
  return s;
}

struct Probe {
  int type;
  uint32_t w, h;
  double dx, dy;
};

// Probe starts zeroed. GetImageSize returns the detected type, or -1 when no reader matches.
Probe Size(const std::string& bytes) {
  TMemoryStream m(bytes);
  Probe p{};
  p.type = GetImageSize(m, p.w, p.h, p.dx, p.dy);
  return p;
}

// 3780 pixels per metre times 0.0254 is 96.012 dpi, and 118 per centimetre times 2.54 is 299.72.
// Without pHYs or a JFIF unit the resolution is 96. The BMP height of -20 is reported as 20.
TEST(ImageSize, ReadersRecognisePixelsAndResolution) {
  struct Case {
    const char* name;
    std::string bytes;
    int type;
    uint32_t w, h;
    double dpi;
  } cases[] = {
      {"png with pHYs", Png(200, 100, true), itPNG, 200, 100, 96.012},
      {"png without pHYs", Png(200, 100, false), itPNG, 200, 100, 96},
      {"jpeg dots per cm", Jpeg(2, 118), itJPEG, 200, 100, 299.72},
      {"jpeg without unit", Jpeg(0, 300), itJPEG, 200, 100, 96},
      {"bmp top-down", Bmp(30, -20), itBMP, 30, 20, 96.012},
  };
  for (const Case& c : cases) {
    Probe p = Size(c.bytes);
    EXPECT_EQ(p.type, c.type) << c.name;
    EXPECT_EQ(p.w, c.w) << c.name;
    EXPECT_EQ(p.h, c.h) << c.name;
    EXPECT_NEAR(p.dx, c.dpi, 1e-6) << c.name;
    EXPECT_NEAR(p.dy, c.dpi, 1e-6) << c.name;
  }
}

TEST(ImageSize, InchesUnknownBytesAndDetectionOrder) {
  TMemoryStream png(Png(200, 100, false));
  double w = 0, h = 0;
  // At the default 96 dpi, 200 by 100 pixels is 2.0833 by 1.0417 inches.
  EXPECT_EQ(GetImageInfo(png, w, h), itPNG);
  EXPECT_NEAR(w, 2.0833, 1e-4);
  EXPECT_NEAR(h, 1.0417, 1e-4);

  EXPECT_EQ(Size("no picture at all").type, -1);
  EXPECT_EQ(Size("").type, -1);
  // Only PCX accepts a long run starting with its manufacturer byte, and it is tried last.
  std::string pcx(126, '\0');
  pcx[0] = 10;
  EXPECT_EQ(Size(pcx).type, itPCX);
  // A fixed type runs that reader only.
  TMemoryStream m(Png(2, 2, false));
  uint32_t pw, ph;
  double dx, dy;
  EXPECT_EQ(GetImageSize(m, pw, ph, dx, dy, itJPEG), -1);
  EXPECT_EQ(GetImageTypeExt(itJPEG), "jpg");
  EXPECT_EQ(GetImageMimeType(itSVG), "image/svg+xml");
  EXPECT_EQ(GetImageTypeExt(99), "");
}

TEST(ImageSize, SvgViewBoxGivesPixelsAtHundredDpi) {
  // The height has no percentage, so 127 mm, which is 5 in, gives 500 pixels at 100 dpi.
  Probe p = Size("<?xml version=\"1.0\"?><svg width=\"50%\" viewBox=\"0 0 254 127\" xmlns=\"x\"></svg>");
  EXPECT_EQ(p.type, itSVG);
  EXPECT_EQ(p.w, 500u); // 254 mm = 10 in, half of it at 100 dpi
  EXPECT_EQ(p.h, 500u);
  EXPECT_DOUBLE_EQ(p.dx, 100);
}

TEST(EmbeddedObj, LoadKeepsBytesAndReportsTheType) {
  TMemoryStream src(Png(10, 20, false));
  TsEmbeddedObj obj;
  EXPECT_TRUE(obj.LoadFromStream(src, "pic.png"));
  EXPECT_EQ(obj.ImageType, itPNG);
  EXPECT_EQ(obj.FileName, "pic.png");
  TMemoryStream bad(std::string("xyz"));
  TsEmbeddedObj other;
  // A failed load still keeps the stream's bytes, but it sets the type to -1 and leaves FileName
  // empty.
  EXPECT_FALSE(other.LoadFromStream(bad, "x.bin"));
  EXPECT_EQ(other.ImageType, -1);
  EXPECT_EQ(other.Stream->GetSize(), 3);
  EXPECT_EQ(other.FileName, "");
}

} // namespace
