/*
 * Gives the test edition's three option types their session-file form and their links to the
 * in-memory reader and writer. Each SaveToFile writes its keys into one INI section through
 * TSessionIni, and each LoadFromFile reads them back. Lists are kept as one value joined by "|"
 * and split again by ReadList. IsEqual compares only against the same concrete type. The source
 * side passes its table and header flag to its reader, the choice side writes a chosen table name
 * into source options, and the destination side owns a TMemoryDataWriter that PrepareDataWriter
 * publishes as DataWriter.
 */
#include "tests/session/support/MemoryOptions.h"

#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "session/SessionIni.h"

namespace {

// An empty or missing value gives an empty list without calling SplitText, so a list saved from no
// items loads back as no items.
std::vector<std::string> ReadList(TSessionIni& Ini, const std::string& Section, const std::string& Key) {
  std::string Text = Ini.ReadString(Section, Key);
  return Text.empty() ? std::vector<std::string>() : SplitText(Text, "|");
}

} // namespace

void TMemorySourceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSourceOptions::SaveToFile(FileName, Section);
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "MemorySource", MemorySource);
  Ini.WriteBool(Section, "Header", Header);
  Ini.WriteString(Section, "SourceFile", SourceFile);
  Ini.UpdateFile();
}

void TMemorySourceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSourceOptions::LoadFromFile(FileName, Section);
  TSessionIni Ini(FileName);
  MemorySource = Ini.ReadString(Section, "MemorySource");
  // A missing Header key reads as true, the same as the field's initial value.
  Header = Ini.ReadBool(Section, "Header", true);
  SourceFile = Ini.ReadString(Section, "SourceFile");
}

bool TMemorySourceOptions::IsEqual(const TDataConvertModel& Other) const {
  // The reference dynamic_cast throws std::bad_cast when Other is another options type, so
  // comparing mixed kinds raises instead of answering false.
  const auto& O = dynamic_cast<const TMemorySourceOptions&>(Other);
  return TSourceOptions::IsEqual(Other) && MemorySource == O.MemorySource && Header == O.Header &&
         SourceFile == O.SourceFile;
}

void TMemorySourceOptions::InitDataReader() {
  // MemoryReader casts DataReader without a check, so DataReader must already hold the object made
  // by CreateDataReader.
  MemoryReader().TableName = MemorySource;
  MemoryReader().SetHasHeader(Header);
}

void TMemoryChoiceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "MemoryItems", JoinText(Items, "|"));
  Ini.UpdateFile();
}

void TMemoryChoiceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Items = ReadList(Ini, Section, "MemoryItems");
}

bool TMemoryChoiceOptions::IsEqual(const TDataConvertModel& Other) const {
  return Items == dynamic_cast<const TMemoryChoiceOptions&>(Other).Items;
}

void TMemoryChoiceOptions::SelectItem(TSourceOptions& SourceOptions, int Index) {
  // For Items {"a","b"}, Index 2 or -1 throws EListError naming the index, while Index 1 makes "b"
  // the source name.
  if (Index < 0 || Index >= GetItemCount())
    throw EListError("Memory item index out of range: " + std::to_string(Index));
  SourceOptions.SetSourceName(Items[Index]);
}

int TMemoryChoiceOptions::IndexOfItem(const std::string& Name) {
  for (size_t I = 0; I < Items.size(); ++I)
    if (Items[I] == Name) return static_cast<int>(I);
  return -1;
}

std::string TMemoryChoiceOptions::GetItemsText() {
  // Items {"a","b"} give "Memory: a, b"; no items give an empty text.
  return Items.empty() ? "" : "Memory: " + JoinText(Items, ", ");
}

TMemoryDataWriter& TMemoryDestOptions::MemoryWriter() {
  // Creates the writer on first use, so callers get one even if CreateDataWriter never ran.
  if (!Writer) CreateDataWriter();
  return *Writer;
}

void TMemoryDestOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "TableName", TableName);
  Ini.WriteString(Section, "FieldNames", JoinText(FieldNames, "|"));
  Ini.WriteString(Section, "DateFormats", JoinText(DateFormats.Lines(), "|"));
  Ini.WriteString(Section, "NullIfs", JoinText(NullIfs.Lines(), "|"));
  Ini.WriteString(Section, "NumericFields", JoinText(NumericFields, "|"));
  Ini.WriteString(Section, "OutputFile", OutputFile);
  Ini.UpdateFile();
}

void TMemoryDestOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  // Item infos are cleared before the lists are read, and DateFormats and NullIfs get the saved
  // lines appended one by one.
  ClearItemInfos();
  TableName = Ini.ReadString(Section, "TableName");
  FieldNames = ReadList(Ini, Section, "FieldNames");
  for (const auto& Line : ReadList(Ini, Section, "DateFormats"))
    DateFormats.AddLine(Line);
  for (const auto& Line : ReadList(Ini, Section, "NullIfs"))
    NullIfs.AddLine(Line);
  NumericFields = ReadList(Ini, Section, "NumericFields");
  OutputFile = Ini.ReadString(Section, "OutputFile");
}

bool TMemoryDestOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TMemoryDestOptions&>(Other);
  return TDestOptions::IsEqual(Other) && TableName == O.TableName && OutputFile == O.OutputFile;
}

void TMemoryDestOptions::CreateDataWriter() {
  Writer = std::make_unique<TMemoryDataWriter>();
}

void TMemoryDestOptions::PrepareDataWriter() {
  TMemoryDataWriter& W = MemoryWriter();
  // An empty FieldNames leaves the writer's own names in place.
  if (!FieldNames.empty()) W.FieldNames = FieldNames;
  // DataWriter only points at the object Writer owns; a later CreateDataWriter replaces that
  // object, so PrepareDataWriter has to run again after it.
  DataWriter = &W;
}

void TMemoryDestOptions::InitItemInfos() {
  // The names are copied first, so the loop does not depend on what ClearItemInfos does to
  // FieldNames.
  std::vector<std::string> Names = FieldNames;
  ClearItemInfos();
  for (const auto& Name : Names)
    AddItemInfo(TDestItemInfo{Name, "auto detect", "", false});
}
