#pragma once
// Base of the writers into a database table. The statements are built from the load's table
// structure; a subclass that builds them (its statement builder) extends SetTableStruct.
#include "session/DataWriter.h"
#include "session/TableStruct.h"

class TDBWriter : public TDataWriter {
public:
  TTableStruct* TableStruct = nullptr; // not owned

  virtual void SetTableStruct(TTableStruct* Value) { TableStruct = Value; }
  const std::vector<std::string>& GetFieldNames() override;
  bool NeedInitBySourceTableStruct() override { return false; }
  bool NeedReadSourceSample() override;
  void ReadSourceSample(const TSampleRows& SampleRows) override;
  TLoadType GetLoadType();
  void UseFirstColumns(const std::vector<std::string>& SourceNames) override;
  // Whether a load is open (between BeforeWork and AfterWork).
  virtual bool IsOpen() const { return false; }

private:
  TTableStruct& Struct();
};
