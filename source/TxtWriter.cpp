/*
 * Builds each delimited row in Line and writes it out whole. BeforeWork opens the file and writes
 * the header line when asked. BeginRow clears Line, SetValue appends one value per field,
 * AddExtraValue appends values past the last field, and Write ends the line with CR LF.
 */
#include "source/TxtWriter.h"

#include "core/DBNaming.h"
#include "platform/rtl/Exception.h"

void TTxtWriter::BeforeWork() {
  OpenFile();
  if (WriteHeaderLine) WriteHeader();
}

std::string TTxtWriter::QuoteValue(std::string_view Value) const {
  std::string Q = QuoteChar;
  Q.reserve(Value.size() + 2);
  // Only the double quote is doubled inside a value; any other quote character is copied as it
  // stands.
  bool Double = QuoteChar == "\"";
  for (char C : Value) {
    if (C == '"' && Double)
      Q += "\"\"";
    else if (C == '\r' && ReplaceLineBreaks)
      Q += ' ';
    else if (C != '\n' || !ReplaceLineBreaks)
      Q += C;
  }
  return Q + QuoteChar;
}

// Names are escaped like the values: an unescaped quote inside a name would end the field and
// make the line unreadable.
void TTxtWriter::WriteHeader() {
  Line.clear();
  for (size_t I = 0; I < FieldNames.size(); ++I) {
    Line += QuoteValue(FieldNames[I]);
    if (I + 1 < FieldNames.size() || TrailingDelimiter) Line += Delimiter;
  }
  WriteText(Line + "\r\n");
}

void TTxtWriter::SetValue(int I, const std::string& Value) {
  bool Bare = false;
  // With QuoteAll off, the source field's type chooses bare or quoted; an index outside the names
  // or a name with no type throws.
  if (!QuoteAll) {
    if (I < 0 || static_cast<size_t>(I) >= SourceFieldNames.size())
      throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    auto It = FieldTypes.find(SourceFieldNames[I]);
    if (It == FieldTypes.end()) throw EListError("Key not found: " + SourceFieldNames[I]);
    Bare = IsNumericFieldType(It->second);
  }
  if (Bare)
    Line += Value;
  else
    Line += QuoteValue(Value);
  if (I + 1 < static_cast<int>(FieldNames.size()) || TrailingDelimiter) Line += Delimiter;
}

void TTxtWriter::AddExtraValue(std::string_view Value) {
  // Without a trailing delimiter the row's last value has none, so the extra value's delimiter
  // goes before it; with one, it goes after.
  if (!TrailingDelimiter) Line += Delimiter;
  Line += QuoteValue(Value);
  if (TrailingDelimiter) Line += Delimiter;
}

void TTxtWriter::Write() {
  Line += "\r\n";
  WriteText(Line);
}
