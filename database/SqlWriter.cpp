#include "database/SqlWriter.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

#include <cerrno>
#include <cstring>

namespace {

// UTF-8 to UTF-16 code units; a malformed byte becomes U+FFFD.
std::u16string ToUtf16(const std::string& S) {
  std::u16string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    uint32_t Cp = 0xFFFD;
    size_t Len = 1;
    if (C < 0x80) {
      Cp = C;
    } else if ((C >> 5) == 6 && I + 1 < S.size()) {
      Cp = ((C & 0x1Fu) << 6) | (static_cast<unsigned char>(S[I + 1]) & 0x3Fu);
      Len = 2;
    } else if ((C >> 4) == 14 && I + 2 < S.size()) {
      Cp = ((C & 0x0Fu) << 12) | ((static_cast<unsigned char>(S[I + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(S[I + 2]) & 0x3Fu);
      Len = 3;
    } else if ((C >> 3) == 30 && I + 3 < S.size()) {
      Cp = ((C & 0x07u) << 18) | ((static_cast<unsigned char>(S[I + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(S[I + 2]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(S[I + 3]) & 0x3Fu);
      Len = 4;
    }
    for (size_t K = 1; K < Len; ++K)
      if ((static_cast<unsigned char>(S[I + K]) >> 6) != 2) {
        Cp = 0xFFFD;
        Len = 1;
        break;
      }
    I += Len;
    if (Cp >= 0x10000) {
      Cp -= 0x10000;
      R += static_cast<char16_t>(0xD800 + (Cp >> 10));
      R += static_cast<char16_t>(0xDC00 + (Cp & 0x3FF));
    } else {
      R += static_cast<char16_t>(Cp);
    }
  }
  return R;
}

} // namespace

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}

TSqlWriter::~TSqlWriter() {
  CloseFile();
}

void TSqlWriter::SetTableStruct(TTableStruct* Value) {
  Struct = Value;
  SqlCreator->SetTableStruct(Value);
  FieldNames = Value ? Value->FieldNames : std::vector<std::string>();
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& Source) {
  SqlCreator->SetNumericColumnsFromTypes(Source.FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& SampleRows) {
  SqlCreator->ReadSourceSample(SampleRows);
}

void TSqlWriter::WriteText(const std::string& Text) {
  const std::string& E = Encoding;
  bool Ok = true;
  if (E == "Unicode" || E == "Unicode Big Endian") {
    const bool BE = E == "Unicode Big Endian";
    std::u16string U = ToUtf16(Text);
    std::string B;
    B.reserve(U.size() * 2);
    for (char16_t C : U) {
      char Hi = static_cast<char>(C >> 8), Lo = static_cast<char>(C & 0xFF);
      B += BE ? Hi : Lo;
      B += BE ? Lo : Hi;
    }
    Ok = std::fwrite(B.data(), 1, B.size(), File) == B.size();
  } else {
    Ok = std::fwrite(Text.data(), 1, Text.size(), File) == Text.size();
  }
  if (!Ok) throw EInOutError("Cannot write " + FileName + ": " + std::strerror(errno));
}

void TSqlWriter::BeforeWork() {
  CloseFile();
  // The previous file of that name is kept as ".bak" (rename replaces an older one at once).
  if (platform::rtl::FileExists(FileName)) platform::rtl::RenameFile(FileName, FileName + ".bak");
  File = std::fopen(FileName.c_str(), "wb");
  if (!File) throw EInOutError("Cannot create file " + FileName + ": " + std::strerror(errno));
  if (Encoding == "UTF-8 + BOM") WriteText("\xEF\xBB\xBF");
  if (Encoding == "Unicode" || Encoding == "Unicode Big Endian")
    WriteText("\xEF\xBB\xBF"); // U+FEFF in the file's own form
  if (platform::rtl::LowerCase(Struct ? Struct->LoadType : "") == "replace")
    WriteText(SqlCreator->BuildDeleteSql() + ";\r\n");
  StatementTemplate = SqlCreator->BuildSqlTemplate();
  StatementTemplate.Begin();
}

void TSqlWriter::BeginRow() {
  StatementTemplate.Begin();
}

void TSqlWriter::SetValue(int I, const std::string& Value) {
  StatementTemplate.Set(I, Value);
}

void TSqlWriter::Write() {
  WriteText(StatementTemplate.Render() + ";\r\n");
}

void TSqlWriter::CloseFile() {
  if (!File) return;
  std::fclose(File);
  File = nullptr;
}

void TSqlWriter::AfterWork() {
  if (!File) return;
  const bool Failed = std::fflush(File) != 0;
  CloseFile();
  if (Failed) throw EInOutError("Cannot write " + FileName);
}
