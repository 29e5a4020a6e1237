#include "platform/db/DataSetUtils.h"

#include "platform/db/Value.h"

#include <cstdio>

std::string FieldToISOText(const TField& field) {
  const TFieldType t = field.DataType;
  if (field.IsNull() || (t != ftDate && t != ftTime && t != ftDateTime)) return field.AsString();
  const platform::db::DateTimeParts p = platform::db::DecodeDateTime(field.AsDateTime());
  char buf[40];
  if (t == ftDate)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  else if (t == ftTime)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
  return buf;
}

std::string GetConnectionText(const TUniConnection& c) {
  std::string text;
  if (!c.Username().empty()) text += c.Username() + "@";
  if (!c.Server().empty()) text += c.Server() + ":";
  if (c.Port() > 0) text += std::to_string(c.Port()) + ":";
  if (!c.Database().empty()) text += c.Database();
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

void GetConnectionText(std::string& text, const TUniConnection& connection) {
  text = GetConnectionText(connection);
}

void ReopenDBFConnection(TUniConnection& connection) {
  if (connection.ProviderName() != "DBF") return;
  connection.Disconnect();
  connection.Connect();
}

void SetNumericDisplayFormats(TUniQuery& dataSet) {
  for (size_t i = 0; i < dataSet.FieldCount(); ++i) {
    TField& f = dataSet.Fields(i);
    switch (f.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      f.DisplayFormat = "#0";
      break;
    case ftFloat:
      f.DisplayFormat = "#0." + std::string(static_cast<size_t>(f.Precision > 0 ? f.Precision : 0), '#');
      break;
    case ftBCD:
      f.DisplayFormat = "#0." + std::string(static_cast<size_t>(f.Size > 0 ? f.Size : 0), '#');
      break;
    default:
      break;
    }
  }
}
