#pragma once
// Helpers for text files shared by the readers, the writers and the dialogs: file names, whole-file
// reads and writes, a file's size as a short text, the encoding of a text file from its first bytes,
// and a preview of a large file (first lines, and last lines when it is long) for the debug log.
//
// Paths are POSIX paths in UTF-8: folders are split at "/" only.
#include <string>
#include <string_view>
#include <vector>

// Encoding names used in session files and options.
inline constexpr const char* EncodingAnsi = "ANSI";
inline constexpr const char* EncodingUtf8 = "UTF-8";
inline constexpr const char* EncodingUtf8Bom = "UTF-8 + BOM";
inline constexpr const char* EncodingUtf16Le = "Unicode";
inline constexpr const char* EncodingUtf16Be = "Unicode Big Endian";
inline constexpr const char* EncodingAutoDetect = "Auto Detect"; // readers only

// Byte-order-mark kinds.
inline constexpr const char* BomUtf8 = "UTF8_BOM";
inline constexpr const char* BomUtf16Le = "UNICODE_LE_BOM";
inline constexpr const char* BomUtf16Be = "UNICODE_BE_BOM";
inline constexpr const char* BomEmpty = "EMPTY_BOM";

// ---- file names and whole files ----
// The path without its extension (the last "." of the file name and what follows).
std::string RemoveFileExt(std::string_view Path);
// The file name without folder and without extension.
std::string ExtractFileNameWithoutExt(std::string_view Path);
// The whole text of the file as lines, each followed by CR LF, read in the file's encoding
// (DetectEncoding) as UTF-8. Raises when it cannot be read.
std::string LoadTextFile(const std::string& FileName);
// Creates or empties the file and writes Text unchanged; nothing for an empty file name.
void SaveTextFile(const std::string& Text, const std::string& FileName);
// Appends Text unchanged, creating the file when missing; nothing for an empty file name.
void AppendTextFile(const std::string& Text, const std::string& FileName);
// Creates or empties the file; '' on success, else the system's message.
std::string TryCreateFile(const std::string& FileName);
// Creates every missing folder of the path. Raises when one cannot be created.
void ForceFolders(const std::string& Folder);
// The size in bytes, -1 for a missing file.
long long FileSizeOf(const std::string& FileName);
// "1023 Bytes", "1.500 KB", "2.250 MB", "   3.000 GB".
std::string FileSizeText(const std::string& FileName);
std::string SizeText(long long Size);

// ---- encodings ----
std::string ReadBOMKind(const std::string& FileName);
std::string BOMKindToEncoding(const std::string& Kind);
std::string GuessEncodingWithoutBOM(const std::string& FileName);
// The encoding from the byte-order mark, else guessed from the first four bytes.
std::string DetectEncoding(const std::string& FileName);
// The byte-order mark that a file written in the encoding starts with ('' for none).
std::string EncodingBOM(std::string_view Encoding);
// UTF-8 text in the encoding ("ANSI": the Western Windows code page, characters it lacks become
// "?"); no byte-order mark is added. Unknown names give the text unchanged (UTF-8).
std::string EncodeUtf8Text(std::string_view Text, std::string_view Encoding);
// Text of the encoding as UTF-8 (a leading byte-order mark is dropped); invalid UTF-8 of "UTF-8"
// or "ANSI" text is read in the Western Windows code page.
std::string DecodeToUtf8(std::string_view Bytes, std::string_view Encoding);

// ---- preview ----
// Up to Count lines from the start, each without trailing characters of code 0 to 32.
void ReadFirstLines(const std::string& FileName, int Count, std::vector<std::string>& Lines,
                    const std::string& Encoding);
std::string GetFirstLines(const std::string& FileName, int Count);
std::string ReadHeadBytes(const std::string& FileName, long long Size);
std::string ReadTailBytes(const std::string& FileName, long long Size);
// The last Count lines, each followed by CR LF, when the text has more; else the text unchanged.
std::string LastLinesOf(const std::string& Text, int Count);
std::string GetLastLines(const std::string& FileName, int Count);
// What the debug log shows of a text file.
std::string PreviewText(const std::string& FileName, long long LineCount);
