#pragma once
// MySQL and MariaDB column types as field types of the data-access layer.
//
//   column type                          field type      note
//   ----------------------------------   -------------   ----------------------------------------
//   TINYINT, TINYINT UNSIGNED            ftSmallint
//   SMALLINT                             ftSmallint
//   SMALLINT UNSIGNED                    ftWord
//   MEDIUMINT [UNSIGNED], INT            ftInteger       ftAutoInc for a signed AUTO_INCREMENT
//                                                        INT in a result set
//   INT UNSIGNED, BIGINT [UNSIGNED]      ftLargeint
//   YEAR                                 ftSmallint
//   DECIMAL, NUMERIC                     ftBCD           numeric group: precision and scale kept
//   FLOAT, DOUBLE, REAL                  ftFloat
//   BIT                                  ftLargeint
//   DATE                                 ftDate
//   TIME                                 ftTime
//   DATETIME, TIMESTAMP                  ftDateTime      ftTimeStamp with fractional seconds
//                                                        (DATETIME(n), TIMESTAMP(n), n > 0)
//   CHAR                                 ftFixedChar
//   VARCHAR, ENUM, SET                   ftString
//   BINARY                               ftBytes         (CHAR with the binary character set)
//   VARBINARY                            ftVarBytes      (VARCHAR with the binary character set)
//   TINYTEXT, TEXT, MEDIUMTEXT, LONGTEXT ftMemo          a text character set
//   JSON                                 ftMemo
//   TINYBLOB, BLOB, MEDIUMBLOB, LONGBLOB ftBlob          the binary character set (number 63): on
//                                                        the wire TEXT and BLOB share one type code
//   GEOMETRY and its kinds               ftBlob
//   anything else                        ftString
#include "platform/db/FieldType.h"

#include <string>

namespace platform::db {

// The protocol's description of a result column (type code, flags, character set number,
// decimals).
TFieldType MysqlProtocolFieldType(int typeCode, unsigned flags, unsigned charsetNr, unsigned decimals);

// A column type text as INFORMATION_SCHEMA.COLUMNS.COLUMN_TYPE gives it ("int(11) unsigned",
// "varchar(40)", "decimal(10,2)", "longblob", "datetime(6)"); letter case does not matter.
TFieldType MysqlColumnTypeToFieldType(const std::string& columnType);

} // namespace platform::db
