#pragma once
// The product family: a spreadsheet source (no source database), its own session object
// factory and the load-option dialog.
#include "app/DBConvertApp.h"

class TLoadOptionDlg;

class TRowvane : public TDBConvertApp {
public:
  // The source is a spreadsheet: no database kind.
  void SetSourceDBType() override { SourceDBType.clear(); }
  void CreateSessionObjectFactory() override;
  // A new load-option dialog; the caller shows it modally and releases it. Null when the
  // windows are not part of the build.
  TLoadOptionDlg* ShowLoadOptionDlg();

protected:
  TRowvane() = default;
};
