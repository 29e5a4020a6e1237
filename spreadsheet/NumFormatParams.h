#pragma once
// A parsed number format shared by every cell that uses it, and the predicates on formats that
// the cell writers and readers use.
#include <memory>
#include <string>

#include "spreadsheet/NumFormatTypes.h"

struct TsCompiledNumFormat;

class TsNumFormatParams {
public:
  TsNumFormatSections Sections;

  TsNumFormatParams() = default;
  explicit TsNumFormatParams(TsNumFormatSections sections) : Sections(std::move(sections)) {}
  TsNumFormatParams(const TsNumFormatParams& other) : Sections(other.Sections) {}
  TsNumFormatParams& operator=(const TsNumFormatParams& other) {
    Sections = other.Sections;
    compiled_.reset();
    return *this;
  }
  virtual ~TsNumFormatParams();

  // nfGeneral without sections; a single section's kind; several sections only keep a common
  // currency kind, anything else is nfCustom.
  virtual TsNumberFormat GetNumFormat() const;
  // The format text rebuilt from the sections, joined by ";".
  virtual std::string GetNumFormatStr() const;

  // Same sections, element by element (the test by which the format list shares entries).
  bool SectionsEqual(const TsNumFormatSections& other) const;

  // The render plan of the sections, built on first use. Call Invalidate after changing
  // Sections in place.
  const TsCompiledNumFormat& Compiled() const;
  void Invalidate() { compiled_.reset(); }

private:
  mutable std::shared_ptr<const TsCompiledNumFormat> compiled_;
};

bool IsDateTimeParams(const TsNumFormatParams* params);
bool IsTimeParams(const TsNumFormatParams* params);
bool IsTimeIntervalParams(const TsNumFormatParams* params);
bool IsTextParams(const TsNumFormatParams* params);
