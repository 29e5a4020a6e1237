#pragma once
// Small utilities over connections and result sets shared by the database side.
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <string>

// The value of a field as text: ftDate as "yyyy-mm-dd", ftTime as "hh:nn:ss", ftDateTime as
// "yyyy-mm-dd hh:nn:ss", any other type (and NULL) as the field's own text.
std::string FieldToISOText(const TField& field);

// user@server:port:database, each part only when set (port when above 0), no trailing ":".
std::string GetConnectionText(const TUniConnection& connection);
void GetConnectionText(std::string& text, const TUniConnection& connection);

// A "DBF" connection is closed and opened again (after statements changed the files behind it);
// other providers are left alone.
void ReopenDBFConnection(TUniConnection& connection);

// Display formats of the numeric fields of an open result: "#0" for small, integer, word and
// auto-increment fields; "#0." and one "#" per digit of precision for floating point and per
// decimal place for BCD fields; other fields (ftLargeint too) are left as they are.
void SetNumericDisplayFormats(TUniQuery& dataSet);

// A number's text as a display format of SetNumericDisplayFormats shows it: "#0" whole numbers as
// they are, "#0." and N "#" rounded (half away from zero) to at most N decimals without trailing
// zeros. Texts that are not numbers, and other formats, are returned unchanged.
std::string FormatDisplayValue(const std::string& format, const std::string& text);
