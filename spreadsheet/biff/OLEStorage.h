#pragma once
// Read access to a compound document (Microsoft's Compound File Binary format, the container of
// Excel 5 and Excel 97-2003 workbooks): whether a top-level stream exists, and its bytes.
//
// Files are hostile input. Every sector chain (FAT, DIFAT, MiniFAT, directory siblings) is
// walked at most once per sector and never further than the document has sectors; only the
// sector sizes of the published format (512 and 4096 bytes, mini sectors of 64 bytes, a mini
// stream cutoff of 4096) are accepted; a stream larger than the document is refused before
// anything is read; memory grows with the bytes really read, never with a declared size.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStream;

class TOLEStorage {
public:
  // Mounts the document held in bytes, which must outlive the storage. Bytes that are no
  // compound document (shorter than a header, wrong signature) mount as an empty storage;
  // a compound document that cannot be read raises EBIFFReader.
  explicit TOLEStorage(std::string_view bytes);

  bool IsCompoundDocument() const { return Mounted; }
  // True when the root storage holds an entry whose name is exactly the text after the last
  // "/" of path ("/Workbook"), letter case included.
  bool FileExists(const std::string& path) const;
  // The bytes of the top-level stream name (ASCII letter case ignored). Raises EBIFFReader
  // "Unable to open /<name>" when there is no such stream, and the storage's damage errors.
  std::string ReadStream(const std::string& name) const;

  // The format check of the readers: whether the source is a compound document with a
  // top-level stream of exactly that name. Never raises for damaged content: the answer is
  // then false. The source position is restored.
  static bool StreamExists(TStream& source, const std::string& name);
  // Copies the top-level stream name of the compound document in source into destination
  // (cleared first; its position is left at its end).
  static void ReadOLEStream(TStream& source, TStream& destination, const std::string& name);
  // The same stream as bytes (what the readers parse, without a second copy).
  static std::string ReadOLEStream(TStream& source, const std::string& name);

private:
  struct DirEntry {
    std::u16string Name;
    uint8_t Type = 0;
    uint32_t Left = 0xFFFFFFFF, Right = 0xFFFFFFFF, Child = 0xFFFFFFFF;
    uint32_t Start = 0xFFFFFFFE;
    uint32_t Size = 0;
  };

  uint64_t SectorOffset(uint32_t sector) const;
  uint32_t Next(uint32_t sector) const;
  // The sectors of the chain from start, each once; at most limit sectors are followed.
  std::vector<uint32_t> Chain(uint32_t start, uint64_t limit) const;
  // The bytes of a chain of regular sectors, at most size bytes ("Stream read error" when the
  // chain or the document ends before size).
  std::string ReadChain(uint32_t start, uint64_t size) const;
  std::string ReadMiniChain(uint32_t start, uint64_t size) const;
  void LoadDirectory();
  // Index of the first entry of the sibling tree under the root that satisfies match, or -1.
  template <class Match> int FindTopLevel(Match match) const;

  std::string_view Bytes;
  bool Mounted = false;
  uint32_t SectorSize = 512;
  uint64_t SectorBase = 512;
  uint64_t SectorCount = 0;
  uint32_t MiniCutoff = 4096;
  std::vector<uint32_t> FAT;
  mutable std::vector<uint32_t> MiniFAT;
  std::vector<DirEntry> Directory;
  uint32_t FirstMiniFATSector = 0xFFFFFFFE;
  mutable std::string MiniStream;
  mutable bool MiniStreamLoaded = false;
};
