/*
 * Declares the option types, each overriding the session's option hooks with values kept in plain
 * public fields. Source options make a TMemoryDataReader in CreateDataReader and reach it again
 * through MemoryReader. Choice options keep table names and write the chosen one into source
 * options through SetSourceName. Destination options own their TMemoryDataWriter in Writer.
 * Properties, Succeeded, Writer and StructOnly are not written to the session file by these
 * classes.
 */
#pragma once
// The option objects of the test edition: a source over an in-memory table ("Memory"), the
// choice of several such tables ("MemorySet"), and an in-memory destination ("MemTable").
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "tests/session/support/MemoryDataReader.h"
#include "tests/session/support/MemoryDataWriter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Keys: MemorySource (the table), Header, SourceFile (optional: makes it a file source named so).
class TMemorySourceOptions : public TSourceOptions {
public:
  std::string MemorySource;
  bool Header = true;
  std::string SourceFile;
  // Kept in memory only; reading an unknown name through GetSourceProperty inserts an empty entry
  // by operator[] and returns an empty string.
  std::map<std::string, std::string> Properties;

  // The static_cast is unchecked, so DataReader must be non-null and made by CreateDataReader.
  TMemoryDataReader& MemoryReader() { return static_cast<TMemoryDataReader&>(*DataReader); }

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;

  std::unique_ptr<TDataReader> CreateDataReader() override { return std::make_unique<TMemoryDataReader>(); }
  void InitDataReader() override;
  bool HasHeader() override { return Header; }
  std::string GetSourceDesc() override {
    // With no SourceFile, table "T1" gives "From Memory: T1"; with one, the file name alone is the
    // description.
    return SourceFile.empty() ? "From Memory: " + MemorySource : SourceFile;
  }
  std::string GetSourceName() override { return MemorySource; }
  void SetSourceName(const std::string& Name) override { MemorySource = Name; }
  void SetSourceProperty(const std::string& Name, const std::string& Value) override {
    Properties[Name] = Value;
  }
  std::string GetSourceProperty(const std::string& Name) override { return Properties[Name]; }
  bool IsFileSource() override { return !SourceFile.empty(); }
};

// Keys: MemoryItems (the tables, joined by "|").
class TMemoryChoiceOptions : public TSourceSetChoiceOptions {
public:
  std::vector<std::string> Items;
  // The item names handed to AfterConvertItems, replaced whole on each call.
  std::vector<std::string> Succeeded;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  // The first item stands for the current one; no items give an empty name.
  std::string GetCurrentItem() override { return Items.empty() ? "" : Items.front(); }
  int GetItemCount() override { return static_cast<int>(Items.size()); }
  void SelectItem(TSourceOptions& SourceOptions, int Index) override;
  int IndexOfItem(const std::string& Name) override;
  std::vector<std::string> GetItemList() override { return Items; }
  std::string GetItemsText() override;
  void AfterConvertItems(const std::vector<std::string>& Done) override { Succeeded = Done; }
};

// Keys: TableName, FieldNames, DateFormats, NullIfs, NumericFields (lists joined by "|"),
// OutputFile (optional: the file the destination writes).
class TMemoryDestOptions : public TDestOptions {
public:
  std::string TableName;
  std::string OutputFile;
  // Owns the writer; DataWriter only borrows it after PrepareDataWriter.
  std::unique_ptr<TMemoryDataWriter> Writer;
  bool StructOnly = false; // NeedConvertData answers false

  TMemoryDataWriter& MemoryWriter();

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void CreateDataWriter() override;
  void PrepareDataWriter() override;
  bool NeedConvertData() override { return !StructOnly; }
  // An empty TableName gives an empty description, not a bare "To Memory: ".
  std::string GetTargetDesc() override { return TableName.empty() ? "" : "To Memory: " + TableName; }
  std::string GetTargetName() override { return TableName; }
  void InitItemInfos() override;
  std::string GetOutputFileName() override { return OutputFile; }
};
