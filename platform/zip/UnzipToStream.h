#pragma once
// Takes one part out of a zip package, for the XML-based spreadsheet readers.
#include "platform/zip/Archive.h"

#include <string>
#include <string_view>

// Appends the bytes of the first entry whose name equals entryName ignoring letter case to
// dest and returns true; returns false and leaves dest alone when there is no such entry.
// A package that is not a readable archive, damaged entry data, or an entry beyond the
// limits raise platform::zip::EZipError.
bool UnzipToStream(std::string_view package, std::string_view entryName, std::string& dest,
                   const platform::zip::ZipLimits& limits = {});
