// File destination options in the session file (current and older keys, the "Fields" text),
// the writer they hand out, and the fields-map text of the Map Fields dialog.
#include "platform/rtl/Exception.h"
#include "source/FileDestOptions.h"
#include "source/TxtWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Makes a new, uniquely named folder under the test temp folder and returns it with a trailing
// slash, so callers can append file names directly. mkdtemp replaces the XXXXXX in the buffer
// itself, which is why the string's own data is passed. It throws if the folder cannot be made.
std::string Scratch() {
  std::string T = ::testing::TempDir() + "destopts_XXXXXX";
  if (!mkdtemp(T.data())) throw std::runtime_error("mkdtemp");
  return T + "/";
}

// Reads the whole file in binary mode, so line ends come back unchanged. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A delimited-text file type, as a factory of another edition would supply it.
class TTxtTypeOptions : public TDestTypeOptions {
public:
  // SetFileName records the path in FileName. Delimiter is used in three places: SaveToFile writes
  // it, IsEqual compares it, and CreateWriter passes it on to the writer.
  std::string FileName, Delimiter = ",";
  // The type options own the writer. GetWriter hands out only a raw pointer, so a DataWriter taken
  // from it stays valid only until FreeWriter resets this pointer.
  std::unique_ptr<TTxtWriter> Writer;
  std::vector<std::string> Names;
  bool Flag = false;
  // Opens in append mode so that the section this adds goes after anything already in the session
  // file instead of truncating it.
  void SaveToFile(const std::string& F, const std::string& S) override {
    std::ofstream(F, std::ios::app) << "[" << S << "]\nDelimiter=" << Delimiter << "\n";
  }
  void LoadFromFile(const std::string&, const std::string&) override {}
  // The reference dynamic_cast throws std::bad_cast if O is some other model type. Only the
  // delimiter takes part in the comparison.
  bool IsEqual(const TDataConvertModel& O) const override {
    return Delimiter == dynamic_cast<const TTxtTypeOptions&>(O).Delimiter;
  }
  std::string GetDescription() override { return "(Text)"; }
  // Only "Born" counts as a date field. The first test relies on this: the date format given for
  // "Note" is dropped.
  bool IsDateField(const std::string& Name) override { return Name == "Born"; }
  void SetFileName(const std::string& F) override { FileName = F; }
  void CreateWriter() override {
    Writer = std::make_unique<TTxtWriter>();
    Writer->SetDelimiter(Delimiter);
  }
  TFileWriter* GetWriter() override { return Writer.get(); }
  void FreeWriter() override { Writer.reset(); }
  // Records the names and, if a writer exists, passes them to it. The writer test uses Names to
  // see that RefreshAfterNTo1First arrives here.
  void AssignFieldLists(const std::vector<std::string>& N, const TNameValueList&, const TNameValueList&,
                        const std::vector<std::string>&) override {
    Names = N;
    if (Writer) Writer->SetFieldNames(N);
  }
  void AssignFieldNames(const std::vector<std::string>& N) override { Names = N; }
  void SetFlag(bool F) override { Flag = F; }
};

TEST(FileDestOptionsTest, FieldsTextSavesAndLoadsBack) {
  std::string Session = Scratch() + "s.xlf";
  TFileDestOptions Out(std::make_unique<TTxtTypeOptions>());
  Out.FileOptions->DestFile = "/out/people.csv";
  Out.FileOptions->Encoding = "UTF-8 + BOM";
  Out.AddItemInfo({"Id", "", "", true});
  Out.AddItemInfo({"Born", "yyyy-mm-dd", "n/a", false});
  Out.AddItemInfo({"Note", "dd.mm.yyyy", "", false}); // not a date field: no date format kept
  Out.SaveToFile(Session, "Load");
  std::string Text = ReadBytes(Session);
  // Each field is written as four '*'-separated cells, with fields joined by '|'. Born's date
  // format and null text are the third and fourth cells. Note's "dd.mm.yyyy" is absent because the
  // type options do not treat Note as a date field.
  EXPECT_NE(Text.find("Fields=Id***|Born**yyyy-mm-dd*n/a|Note***"), std::string::npos) << Text;
  EXPECT_NE(Text.find("DestFile=/out/people.csv"), std::string::npos);
  EXPECT_NE(Text.find("Encoding=UTF-8 + BOM"), std::string::npos);

  TFileDestOptions In(std::make_unique<TTxtTypeOptions>());
  In.LoadFromFile(Session, "Load");
  EXPECT_EQ(In.FieldNames, (std::vector<std::string>{"Id", "Born", "Note"}));
  EXPECT_EQ(In.GetDateFormat(1), "yyyy-mm-dd");
  EXPECT_EQ(In.GetNullIf(1), "n/a");
  EXPECT_FALSE(In.IsNumericField(0)) << "the numeric flag is not stored";
  // Equality holds after the round trip. Changing only the encoding breaks it, so the encoding is
  // part of the comparison.
  EXPECT_TRUE(In.IsEqual(Out));
  In.FileOptions->Encoding = "ANSI";
  EXPECT_FALSE(In.IsEqual(Out));
  // The target name is the base name of DestFile. The description joins "File: ", the path and the
  // type options' GetDescription.
  EXPECT_EQ(In.GetTargetName(), "people.csv");
  EXPECT_EQ(In.GetTargetDesc(), "File: /out/people.csv (Text)");
}

// DataFile is read in place of DestFile, and UseUnicode=1 maps to the encoding "Unicode". With
// neither encoding key the encoding is "ANSI". When both generations of key are present, the
// current keys win.
TEST(FileDestOptionsTest, OlderKeysAndBrokenFields) {
  std::string Dir = Scratch();
  struct Case {
    const char* Name;
    const char* Ini;
    const char* DestFile;
    const char* Encoding;
  } Cases[] = {
      {"UseUnicode on", "[Load]\nDataFile=/old.txt\nUseUnicode=1\n", "/old.txt", "Unicode"},
      {"neither key", "[Load]\nDestFile=/new.txt\n", "/new.txt", "ANSI"},
      {"current keys win", "[Load]\nDestFile=/a\nDataFile=/b\nEncoding=UTF-8\nUseUnicode=1\n", "/a", "UTF-8"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Session = Dir + "old.xlf";
    // A temporary ofstream truncates the file, so keys from an earlier case never remain in a
    // later one.
    std::ofstream(Session) << C.Ini;
    TDestFileOptions O;
    O.LoadFromFile(Session, "Load");
    EXPECT_EQ(O.DestFile, C.DestFile);
    EXPECT_EQ(O.Encoding, C.Encoding);
  }
  std::string Session = Dir + "broken.xlf";
  // "Born*x" has only two cells, so parsing the Fields text fails with the error message checked
  // below.
  std::ofstream(Session) << "[Load]\nFields=Id***|Born*x\n";
  TFileDestOptions O(std::make_unique<TTxtTypeOptions>());
  try {
    O.LoadFromFile(Session, "Load");
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TFileDestOptions.LoadFromFile, Parse Fields Error.");
  }
}

TEST(FileDestOptionsTest, TheWriterComesFromTheTypeOptions) {
  std::string Dir = Scratch();
  auto Type = std::make_unique<TTxtTypeOptions>();
  TTxtTypeOptions& T = *Type;
  // Ownership moves into O. T stays usable for inspection only while O is alive.
  TFileDestOptions O(std::move(Type));
  O.FileOptions->DestFile = Dir + "out.csv";
  O.FileOptions->Encoding = "UTF-8";
  O.AddItemInfo({"a", "", "", false});
  O.AddItemInfo({"b", "", "", false});
  O.IsNTo1 = true;
  // The checks below show what PrepareDataWriter does. It passes DestFile to the type options and
  // to the writer. It passes the encoding to the writer. It passes IsNTo1 to SetFlag. It stores
  // the type options' writer in DataWriter.
  O.PrepareDataWriter();
  ASSERT_NE(O.DataWriter, nullptr);
  EXPECT_EQ(O.DataWriter, T.Writer.get());
  EXPECT_EQ(T.Writer->FileName, Dir + "out.csv");
  EXPECT_EQ(T.Writer->Encoding, "UTF-8");
  EXPECT_EQ(T.FileName, Dir + "out.csv");
  EXPECT_TRUE(T.Flag);
  O.DataWriter->BeforeWork();
  O.DataWriter->BeginRow();
  O.DataWriter->SetValue(0, "1");
  O.DataWriter->SetValue(1, "x");
  O.DataWriter->Write();
  O.DataWriter->AfterWork();
  // The file holds exactly one row: the type options' comma between the values and a CRLF line
  // end.
  EXPECT_EQ(ReadBytes(Dir + "out.csv"), "1,x\r\n");
  O.RefreshAfterNTo1First({"c"});
  EXPECT_EQ(T.Names, std::vector<std::string>{"c"});
  // Freeing goes through the type options: both DataWriter and the owned writer end up null.
  O.FreeDataWriter();
  EXPECT_EQ(O.DataWriter, nullptr);
  EXPECT_EQ(T.Writer, nullptr);

  // With no type options, PrepareDataWriter throws. SaveToFile and NeedRefreshAfterNTo1First still
  // run without throwing.
  TFileDestOptions None(nullptr); // what this edition's factory gives
  EXPECT_THROW(None.PrepareDataWriter(), Exception);
  None.SaveToFile(Dir + "none.xlf", "Load");
  EXPECT_FALSE(None.NeedRefreshAfterNTo1First());
}

TEST(FieldsMapTextTest, RowsAndCells) {
  // Rows are split on '|' and cells on '*'. The cell order is Include, SourceField, DestField,
  // DateFormat, IsNumeric, NullIf. Missing trailing cells become empty or false, and Boolean text
  // is matched without regard to case ("True" and "false").
  auto Infos = ParseFieldsMapItemInfos("True*id*Id|false*born*Born*yyyy-mm-dd*True");
  ASSERT_EQ(Infos.size(), 2u);
  EXPECT_TRUE(Infos[0].Include);
  EXPECT_EQ(Infos[0].SourceField, "id");
  EXPECT_EQ(Infos[0].DestField, "Id");
  EXPECT_EQ(Infos[0].DateFormat, "");
  EXPECT_FALSE(Infos[0].IsNumeric);
  EXPECT_FALSE(Infos[1].Include);
  EXPECT_EQ(Infos[1].DateFormat, "yyyy-mm-dd");
  EXPECT_TRUE(Infos[1].IsNumeric);
  EXPECT_EQ(Infos[1].NullIf, "");
  EXPECT_TRUE(ParseFieldsMapItemInfos("").empty());
  // "-1" is read as true. The empty fourth cell leaves the date format empty.
  EXPECT_TRUE(ParseFieldsMapItemInfos("-1*a*b*").at(0).Include) << "a number is a Boolean text";

  try {
    ParseFieldsMapItemInfos("yes*a*b");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "\"yes\" is not a valid boolean.");
  }
  // A row with fewer than three cells throws EListError rather than a conversion error.
  EXPECT_THROW(ParseFieldsMapItemInfos("True*a"), EListError);
}

} // namespace
