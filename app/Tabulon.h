#pragma once
// This edition: spreadsheets into MySQL. Its class function makes the single application object
// on first request.
#include "app/Rowvane.h"

class TTabulon : public TRowvane {
public:
  // Spreadsheet source alias, "To", MySQL alias.
  static constexpr const char* TypePairCode = "XlsToMy";
  std::string GetTypePairCode() const override { return TypePairCode; }

  // AppInstance, constructing the application object first when there is none.
  static TTabulon* GetInstance();

protected:
  TTabulon() = default;
};
