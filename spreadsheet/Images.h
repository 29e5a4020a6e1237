#pragma once
// Pictures embedded in a workbook (sheet pictures, header and footer images): the bytes, the
// image type and the size in inches, and the table of image types with a size reader each that
// recognises its format from the first bytes of a stream.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TMemoryStream;

// Reads the pixel size and the resolution (dots per inch); false when the bytes are not of the
// reader's format or too few.
using TsImageSizeReader = bool (*)(TStream& stream, uint32_t& width, uint32_t& height, double& dpiX,
                                   double& dpiY);

struct TImageTypeRecord {
  std::string Ext; // extensions without dots, "|"-separated, the first one the default
  std::string MimeType;
  TsImageSizeReader SizeReader = nullptr;
};

// The registered image types, in registration order (index = image type).
const std::vector<TImageTypeRecord>& ImageTypes();
int RegisterImageType(const std::string& mimeType, const std::string& ext, TsImageSizeReader reader);

// Indexes of the built-in types; -1 (itUnknown) stands for an unknown type.
inline constexpr int itUnknown = -1;
extern const int itPNG, itJPEG, itTIFF, itBMP, itGIF, itSVG, itWMF, itEMF, itPCX;

// With a valid type index only that type's reader runs, else all in table order; each starts
// at position 0. Answers the index of the reader that succeeded, -1 when none.
int GetImageSize(TStream& stream, uint32_t& width, uint32_t& height, double& dpiX, double& dpiY,
                 int typeIndex = itUnknown);
// As GetImageSize, with the size in inches.
int GetImageInfo(TStream& stream, double& widthInches, double& heightInches, int typeIndex = itUnknown);
std::string GetImageTypeExt(int index);
std::string GetImageMimeType(int index);

class TsEmbeddedObj {
public:
  TsEmbeddedObj();
  ~TsEmbeddedObj();
  TsEmbeddedObj(const TsEmbeddedObj&) = delete;
  TsEmbeddedObj& operator=(const TsEmbeddedObj&) = delete;

  // Copies size bytes from the stream's position (-1: the whole stream from 0) and checks them.
  // On failure the bytes stay loaded and the type is -1.
  bool LoadFromStream(TStream& stream, const std::string& fileName, int64_t size = -1);
  bool CheckStream(int typeIndex = itUnknown);

  std::string FileName;
  std::unique_ptr<TMemoryStream> Stream;
  int ImageType = itUnknown;
  double ImageWidth = 0; // inches until the workbook converts it into its units
  double ImageHeight = 0;
};
