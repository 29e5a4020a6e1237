/*
 * Maps a MySQL or MariaDB column to a data-access field type in two independent ways: from a
 * result column's protocol metadata (type code, flags, character set number, decimals), or from a
 * textual column type. The two functions share no state; only the protocol mapping uses the binary
 * character set constant. Both return ftString for anything they do not recognise, so a change to
 * one mapping usually needs the same change in the other.
 */
#include "platform/db/MysqlTypeMap.h"

#include <cctype>
#include <mysql.h>

namespace platform::db {

namespace {
// Character set number reported for binary data; it is the only thing separating BINARY, VARBINARY
// and BLOB from CHAR, VARCHAR and TEXT, which share type codes on the wire.
constexpr unsigned kBinaryCharset = 63;
}

TFieldType MysqlProtocolFieldType(int typeCode, unsigned flags, unsigned charsetNr, unsigned decimals) {
  const bool isUnsigned = (flags & UNSIGNED_FLAG) != 0;
  const bool binary = charsetNr == kBinaryCharset;
  switch (static_cast<enum_field_types>(typeCode)) {
  case MYSQL_TYPE_TINY:
    return ftSmallint;
  case MYSQL_TYPE_SHORT:
    return isUnsigned ? ftWord : ftSmallint;
  case MYSQL_TYPE_INT24:
    return ftInteger;
  case MYSQL_TYPE_LONG:
    if (isUnsigned) return ftLargeint;
    // Unsigned is tested first, so an unsigned AUTO_INCREMENT INT becomes ftLargeint, not
    // ftAutoInc; its range exceeds a signed 32-bit integer.
    return (flags & AUTO_INCREMENT_FLAG) ? ftAutoInc : ftInteger;
  case MYSQL_TYPE_LONGLONG:
  case MYSQL_TYPE_BIT:
    return ftLargeint;
  case MYSQL_TYPE_YEAR:
    return ftSmallint;
  case MYSQL_TYPE_DECIMAL:
  case MYSQL_TYPE_NEWDECIMAL:
    return ftBCD;
  case MYSQL_TYPE_FLOAT:
  case MYSQL_TYPE_DOUBLE:
    return ftFloat;
  case MYSQL_TYPE_DATE:
  case MYSQL_TYPE_NEWDATE:
    return ftDate;
  case MYSQL_TYPE_TIME:
  case MYSQL_TYPE_TIME2:
    return ftTime;
  case MYSQL_TYPE_DATETIME:
  case MYSQL_TYPE_DATETIME2:
  case MYSQL_TYPE_TIMESTAMP:
  case MYSQL_TYPE_TIMESTAMP2:
    // decimals holds the fractional-second digits: DATETIME(3) reports 3 and gives ftTimeStamp,
    // while 0 or any value above 6 gives ftDateTime.
    return decimals > 0 && decimals <= 6 ? ftTimeStamp : ftDateTime;
  case MYSQL_TYPE_STRING:
    // Flags are checked before the character set, so ENUM or SET reported under the STRING code
    // stays ftString even with the binary character set.
    if (flags & (ENUM_FLAG | SET_FLAG)) return ftString;
    return binary ? ftBytes : ftFixedChar;
  case MYSQL_TYPE_VAR_STRING:
  case MYSQL_TYPE_VARCHAR:
    return binary ? ftVarBytes : ftString;
  case MYSQL_TYPE_ENUM:
  case MYSQL_TYPE_SET:
    return ftString;
  case MYSQL_TYPE_TINY_BLOB:
  case MYSQL_TYPE_BLOB:
  case MYSQL_TYPE_MEDIUM_BLOB:
  case MYSQL_TYPE_LONG_BLOB:
    return binary ? ftBlob : ftMemo;
  case MYSQL_TYPE_JSON:
    return ftMemo;
  case MYSQL_TYPE_GEOMETRY:
    return ftBlob;
  default:
    return ftString;
  }
}

TFieldType MysqlColumnTypeToFieldType(const std::string& columnType) {
  std::string t;
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char c : columnType)
    t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  size_t b = 0;
  while (b < t.size() && std::isspace(static_cast<unsigned char>(t[b])))
    ++b;
  size_t e = b;
  // The base name is the run of letters, digits and underscores after leading spaces; "int(11)
  // unsigned" gives "int", stopping at '('.
  while (e < t.size() && (std::isalnum(static_cast<unsigned char>(t[e])) || t[e] == '_'))
    ++e;
  const std::string base = t.substr(b, e - b);
  const bool isUnsigned = t.find("unsigned") != std::string::npos;
  int fraction = 0;
  // Only the first number in the parentheses is read: "datetime(6)" gives 6, "decimal(10,2)" gives
  // 10, and only datetime and timestamp use it.
  if (e < t.size() && t[e] == '(') {
    size_t p = e + 1;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
      if (fraction < 1000) fraction = fraction * 10 + (t[p] - '0'); // beyond any real size: no overflow
      ++p;
    }
  }
  if (base == "tinyint" || base == "bool" || base == "boolean") return ftSmallint;
  if (base == "smallint") return isUnsigned ? ftWord : ftSmallint;
  if (base == "mediumint") return ftInteger;
  if (base == "int" || base == "integer") return isUnsigned ? ftLargeint : ftInteger;
  if (base == "bigint" || base == "bit") return ftLargeint;
  if (base == "year") return ftSmallint;
  if (base == "decimal" || base == "numeric" || base == "dec" || base == "fixed") return ftBCD;
  if (base == "float" || base == "double" || base == "real") return ftFloat;
  if (base == "date") return ftDate;
  if (base == "time") return ftTime;
  // Without parentheses, or with "(0)", fraction stays 0 and the result is ftDateTime.
  if (base == "datetime" || base == "timestamp") return fraction > 0 ? ftTimeStamp : ftDateTime;
  if (base == "char") return ftFixedChar;
  if (base == "varchar" || base == "enum" || base == "set") return ftString;
  if (base == "binary") return ftBytes;
  if (base == "varbinary") return ftVarBytes;
  if (base == "tinytext" || base == "text" || base == "mediumtext" || base == "longtext" || base == "json")
    return ftMemo;
  if (base == "tinyblob" || base == "blob" || base == "mediumblob" || base == "longblob" ||
      base == "geometry" || base == "point" || base == "linestring" || base == "polygon" ||
      base == "multipoint" || base == "multilinestring" || base == "multipolygon" ||
      base == "geometrycollection")
    return ftBlob;
  return ftString;
}

} // namespace platform::db
