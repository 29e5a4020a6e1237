#pragma once
// The byte forms of the texts that the program writes into its output files. Texts inside the
// program are UTF-8; an output file is written in one of the encoding names that the user picks:
// "ANSI" (the UTF-8 bytes unchanged, no mark), "UTF-8", "UTF-8 + BOM", "Unicode" (UTF-16
// little-endian) and "Unicode Big Endian" (UTF-16 big-endian). An unknown or empty name writes
// UTF-16 little-endian, as the older versions did.
#include <string>
#include <string_view>

enum class TOutputEncoding { Ansi, Utf8, Utf16Le, Utf16Be };

// "ANSI" exactly gives Ansi; a name containing "UTF-8" gives Utf8; "Unicode Big Endian" gives
// Utf16Be; anything else Utf16Le.
TOutputEncoding OutputEncodingOf(std::string_view name);

// The byte-order mark that a file of that encoding name starts with: EF BB BF for
// "UTF-8 + BOM", FF FE for "Unicode", FE FF for "Unicode Big Endian", nothing for the others.
std::string OutputBOM(std::string_view name);

// Appends the UTF-16 form of a UTF-8 text, two bytes per code unit. A byte that does not begin
// a well-formed UTF-8 sequence becomes U+FFFD, so the output is always well-formed UTF-16.
void AppendUtf16(std::string_view utf8, bool bigEndian, std::string& out);

// Appends the text in the encoding.
void AppendEncoded(std::string_view utf8, TOutputEncoding encoding, std::string& out);
