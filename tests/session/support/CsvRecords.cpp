/*
 * Splits CSV text in one pass, with Quoted telling whether the current character is inside a
 * quoted field; outside quotes, a lone CR or LF stays in the field.
 */
#include "tests/session/support/CsvRecords.h"

std::vector<std::vector<std::string>> ReadCsv(const std::string& Text) {
  std::vector<std::vector<std::string>> Records(1, std::vector<std::string>(1));
  bool Quoted = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (Quoted) {
      if (C == '"' && I + 1 < Text.size() && Text[I + 1] == '"') {
        Records.back().back() += '"';
        ++I;
      } else if (C == '"') {
        Quoted = false;
      } else {
        Records.back().back() += C;
      }
    } else if (C == '"') {
      Quoted = true;
    } else if (C == ',') {
      Records.back().emplace_back();
    } else if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      ++I;
      Records.emplace_back(1);
    } else {
      Records.back().back() += C;
    }
  }
  // Drops the empty record opened after a final CR LF, so text ending in CR LF gives no extra
  // record, and empty text gives none.
  if (Records.back() == std::vector<std::string>(1)) Records.pop_back();
  return Records;
}
