// The factories: kind names, shapes of conversion, session file kinds, and the errors that name
// the method and the kind they do not know.
#include "platform/rtl/Exception.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/TestEnv.h"
#include "tests/session/support/TestSessionObjectFactory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the action and returns its Exception message, or "(no error)" when nothing is thrown, so a
// missing error shows up as a text mismatch.
std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no error)";
}

// Sides come from splitting the kind at "To"; "ExcelToTableSet" fits none of the three shapes,
// "SetupFileToTable" counts as N-to-1 without a Set suffix, and "Excel" with no "To" has empty
// sides but still counts as one-to-one.
TEST(ConvertTypeOptionsTest, KindNames) {
  struct Case {
    const char* ConvertType;
    const char* Source;
    const char* Dest;
    bool OneToOne, NToOne, NToN;
  } Cases[] = {
      {"ExcelToTable", "Excel", "Table", true, false, false},
      {"ExcelSetToTable", "ExcelSet", "Table", false, true, false},
      {"ExcelSetToTableSet", "ExcelSet", "TableSet", false, false, true},
      {"ExcelToTableSet", "Excel", "TableSet", false, false, false},
      {"SetupFileToTable", "SetupFile", "Table", false, true, false},
      {"Excel", "", "", true, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.ConvertType);
    auto O = TConvertTypeOptions::CreateFromConvertType(C.ConvertType);
    EXPECT_EQ(O->SourceType, C.Source);
    EXPECT_EQ(O->DestType, C.Dest);
    EXPECT_EQ(O->IsOneToOne(), C.OneToOne);
    EXPECT_EQ(O->IsNToOne(), C.NToOne);
    EXPECT_EQ(O->IsNToN(), C.NToN);
  }
  EXPECT_EQ(RemoveSetSuffix("ExcelSet"), "Excel");
  EXPECT_EQ(RemoveSetSuffix("Table"), "Table");
  // The item word for a set type comes from its name: files, tables or collections.
  EXPECT_EQ(GetSetItemKind("ExcelSet"), "files");
  EXPECT_EQ(GetSetItemKind("TableSet"), "tables");
  EXPECT_EQ(GetSetItemKind("MongoCollectionSet"), "collections");
  EXPECT_FALSE(IsFileSetType("TableSet"));
  EXPECT_FALSE(IsSetType("Excelset")) << "the test is case-sensitive";

  // Only ConvertType and the store type are set, yet the copy's info text lists sides derived from
  // the kind.
  TConvertTypeOptions Partial;
  Partial.ConvertType = "ExcelSetToTable";
  Partial.SourceStoreType = "Url";
  auto Copy = Partial.Copy();
  EXPECT_EQ(Copy->GetInfoText(),
            "ConvertType: ExcelSetToTable, SourceType: ExcelSet, DestType: Table, SourceStoreType: Url");
}

// A stored kind needs SourceType: without it CreateFromSessionFile returns nullptr, while a
// lowercase "[load]" marker is accepted.
TEST(ConvertTypeOptionsTest, StoredKinds) {
  std::string Dir = NewScratchDir();
  WriteAll(Dir + "nosource.xlf", "[Load]\nConvertType=ExcelToTable\nDestType=Table\n");
  EXPECT_EQ(TConvertTypeOptions::CreateFromSessionFile(Dir + "nosource.xlf"), nullptr);
  WriteAll(Dir + "url.xlf",
           "[load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceStoreType=Url\n");
  auto O = TConvertTypeOptions::CreateFromSessionFile(Dir + "url.xlf");
  ASSERT_NE(O, nullptr);
  EXPECT_EQ(O->SourceStoreType, "Url");
  TConvertTypeOptions Store;
  Store.LoadSourceStoreType(Dir + "url.xlf");
  EXPECT_EQ(Store.SourceStoreType, "Url");

  // Unload destinations: "csv" maps to Txt, SelectFile defers to FileType (compared without case),
  // a missing DestType also uses FileType, and an explicit Xml wins over FileType.
  struct Case {
    const char* Text;
    const char* DestType;
  } Cases[] = {
      {"[Unload]\nDestType=csv\n", "Txt"},
      {"[Unload]\nDestType=SelectFile\nFileType=CsV\n", "Txt"},
      {"[Unload]\nFileType=Json\n", "Json"},
      {"[Unload]\nDestType=Xml\nFileType=Csv\n", "Xml"},
  };
  for (const auto& C : Cases) {
    WriteAll(Dir + "u.txt", C.Text);
    EXPECT_EQ(TConvertTypeOptions::ReadUnloadDestType(Dir + "u.txt"), C.DestType) << C.Text;
  }
}

// One-to-one kinds get single-item source and map classes; set kinds get the N-item source set,
// with its set type passed down to the source options.
TEST(SessionObjectFactoryTest, ShapesPickTheSetAndMapClasses) {
  auto F = NewSessionObjectFactory<TTestSessionObjectFactory>();
  auto One = F->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  EXPECT_NE(dynamic_cast<T1ItemSourceSetOptions*>(One->SourceSetOptions), nullptr);
  EXPECT_NE(dynamic_cast<T1To1ItemMapOptions*>(One->ItemMapOptions), nullptr);
  EXPECT_EQ(One->Operation, "Load");
  EXPECT_EQ(One->DefaultExt, "xlf");

  auto Many = F->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemorySetToMemTable"));
  auto* Set = dynamic_cast<TNItemSourceSetOptions*>(Many->SourceSetOptions);
  ASSERT_NE(Set, nullptr);
  EXPECT_EQ(Set->SetType, "SetTypeNTo1");
  EXPECT_EQ(Set->SourceType, "Memory");
  EXPECT_EQ(Set->SourceOptions->SetType, "SetTypeNTo1");
  EXPECT_NE(dynamic_cast<T1ItemDestSetOptions*>(Many->DestSetOptions), nullptr);
  EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(Many->ItemMapOptions), nullptr);
  EXPECT_EQ(Many->Models.size(), 6u);
}

// Set and map failures carry the base factory name and the full kind info, which ends with an
// empty store type; item failures carry the concrete factory name and the one item type it could
// not build.
TEST(SessionObjectFactoryTest, ErrorsNameTheMethodAndTheKind) {
  auto F = NewSessionObjectFactory<TTestSessionObjectFactory>();
  auto Rowvane = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
  auto Odd = TConvertTypeOptions::CreateFromConvertType("MemoryToMemTableSet");
  const std::string Info =
      "ConvertType: MemoryToMemTableSet, SourceType: Memory, DestType: MemTableSet, SourceStoreType: ";
  struct Case {
    std::function<void()> Action;
    std::string Message;
  } Cases[] = {
      {[&] { F->NewItemMapOptions(*Odd); },
       "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + Info},
      {[&] { F->NewSourceSetOptions(*Odd); },
       "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + Info},
      {[&] { F->NewDestSetOptions(*Odd); },
       "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " + Info},
      {[&] { F->NewSourceOptions("Excel"); }, "TTestSessionObjectFactory.NewSourceOptions Error: Excel"},
      {[&] { F->NewDestOptions("Table"); }, "TTestSessionObjectFactory.NewDestOptions Error: Table"},
      {[&] { F->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToNowhere")); },
       "TTestSessionObjectFactory.NewDestOptions Error: Nowhere"},
      {[&] { F->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemorySetSetToMemTableSet")); },
       "TTestSessionObjectFactory.NewDestSetChoiceOptions Error: MemTable"},
      {[&] { Rowvane->NewSourceOptions("Mystery"); },
       "TRowvaneSessionObjectFactory.NewSourceOptions Error: Mystery"},
      {[&] { Rowvane->NewSourceSetChoiceOptions("Mystery"); },
       "TRowvaneSessionObjectFactory.NewSourceSetChoiceOptions Error: Mystery"},
      {[&] { Rowvane->NewDestOptions("Mystery"); },
       "TRowvaneSessionObjectFactory.NewDestOptions Error: Mystery"},
  };
  // Each case is compared alone, so one wrong message does not hide the others.
  for (const auto& C : Cases)
    EXPECT_EQ(ErrorOf(C.Action), C.Message);
}

// IsSessionFile compares extensions exactly, but GetConvertTypeByExt takes a leading dot and
// accepts ".XLF"; an unknown kind gets an empty file setting.
TEST(SessionObjectFactoryTest, SessionFileKinds) {
  auto F = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
  EXPECT_TRUE(F->IsSessionFile("/x/a.xlf"));
  EXPECT_TRUE(F->IsSessionFile("b.xln"));
  EXPECT_FALSE(F->IsSessionFile("a.XLF")) << "the extension is compared exactly";
  EXPECT_FALSE(F->IsSessionFile("a.kbw"));
  EXPECT_EQ(F->GetConvertTypeByExt(".XLF"), "ExcelToTable");
  EXPECT_EQ(F->GetConvertTypeByExt(".xln"), "ExcelSetToTable");
  EXPECT_EQ(F->GetConvertTypeByExt(""), "");
  TSessionFileSetting S = F->GetFileSetting("ExcelSetToTable");
  EXPECT_EQ(S.FileFilter, "N To 1 Excel Load Session (*.xln)|*.xln");
  EXPECT_EQ(S.DefaultExt, "xln");
  EXPECT_EQ(S.Operation, "Load");
  EXPECT_EQ(F->GetFileSetting("Other").Operation, "");
  EXPECT_TRUE(TConvertSessionObjectFactory::IsFileSourceType("Excel"));
  EXPECT_FALSE(TConvertSessionObjectFactory::IsFileSourceType("excel"));

  // A kind registered by the layer that implements it becomes known.
  TRowvaneSessionObjectFactory::RegisterSourceOptions(
      "Excel", [] { return std::make_unique<TMemorySourceOptions>(); });
  EXPECT_NE(F->NewSourceOptions("Excel"), nullptr);
  // Registering nullptr removes the creator again, so "Excel" is unknown once more and later tests
  // see the factory as it was.
  TRowvaneSessionObjectFactory::RegisterSourceOptions("Excel", nullptr);
  EXPECT_THROW(F->NewSourceOptions("Excel"), Exception);
}

} // namespace
