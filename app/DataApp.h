#pragma once
// Adds the progress cap and the accessors of the logon options of the two database sides.
#include "app/App.h"

class TLogonOption;

class TDataApp : public TApp {
public:
  // Sets ProgressStepCap to 1000.
  void Initialize() override;
  virtual TLogonOption* GetSourceLogonOption() = 0;
  virtual TLogonOption* GetDestLogonOption() = 0;
  // The instance as a TDataApp; raises "TDataApp not create." when there is none and
  // "Invalid type cast" when it is of another class.
  static TDataApp* GetInstance();

protected:
  TDataApp() = default;
};

// Upper bound of the progress-report step.
extern int ProgressStepCap;
