#pragma once
// Creates sessions and their option objects from kind names. The common part of every
// conversion product lives here; the kind-specific creations belong to the edition's subclass,
// which raises "<class>.<method> Error: <kind>" for a kind it does not know.
#include "platform/rtl/NameValueList.h"
#include "session/ConvertSession.h"
#include "session/DestSetChoiceOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionFileSetting.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetChoiceOptions.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class TConvertSessionObjectFactory : public TSessionObjectFactory {
public:
  TNameValueList SessionTypes; // extension=convert type, e.g. ".xlf=ExcelToTable"
  std::map<std::string, TSessionFileSetting> FileSettings;

  // Fills the registrations; NewSessionObjectFactory calls it after construction.
  void AfterConstruction();

  bool IsSessionFile(const std::string& FileName) override;
  std::unique_ptr<TTaskSession> NewSession(const std::string& FileName) override;
  // A convert-session executor; the file name is not used.
  std::unique_ptr<TSessionExecutor> NewExecutor(const std::string& FileName) override;
  // A log outputer on LogFileName (standard error when it is empty); the session file name is
  // not used.
  std::unique_ptr<TOutputer> NewOutputer(const std::string& SessionFileName,
                                         const std::string& LogFileName) override;
  // The same, typed. A "ConvertType" that names no registered kind (letter case ignored) is
  // refused with ERunRefused; a file without one takes its extension's kind.
  std::unique_ptr<TConvertSession> NewConvertSession(const std::string& FileName);
  void CheckConvertType(const std::string& FileName) const;

  virtual void RegisterSessionTypes() = 0;
  virtual void RegisterFileSettings() = 0;
  virtual std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& SourceType) = 0;
  virtual std::unique_ptr<TSourceSetChoiceOptions>
  NewSourceSetChoiceOptions(const std::string& SourceType) = 0;
  virtual std::unique_ptr<TDataConvertModel> NewDestTypeOptions(const std::string& /*FileType*/) {
    return nullptr;
  }
  virtual std::unique_ptr<TDestOptions> NewDestOptions(const std::string& DestType) = 0;
  virtual std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string& DestType) = 0;
  virtual std::unique_ptr<TSourceItemMapSide> NewSourceItemMapSide() = 0;
  virtual std::unique_ptr<TDestItemMapSide> NewDestItemMapSide() = 0;
  virtual bool IsConvertFactory() { return true; }

  // Three empty texts when none is registered.
  TSessionFileSetting GetFileSetting(const std::string& ConvertType) const;
  // Ext with its dot; letter case ignored; empty when none.
  std::string GetConvertTypeByExt(const std::string& Ext) const;
  // The source kinds read from a file (the wizards add the source-configuration page for them).
  static bool IsFileSourceType(const std::string& TypeName);

  std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions> Options);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& Options);
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& Options);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& Options);

protected:
  void AddSessionType(const std::string& Ext, const std::string& ConvertType);
  void AddFileSetting(const std::string& ConvertType, const TSessionFileSetting& Setting);
  // "<class>.<method> Error: <kind>", the text of an unknown kind.
  [[noreturn]] void RaiseKindError(const std::string& Method, const std::string& Kind) const;
};

// Makes a factory and runs its registrations.
template <class TFactory, class... TArgs> std::unique_ptr<TFactory> NewSessionObjectFactory(TArgs&&... Args) {
  auto Factory = std::make_unique<TFactory>(std::forward<TArgs>(Args)...);
  Factory->AfterConstruction();
  return Factory;
}

// The factory that sessions, option objects and wizards of the running application use; set by
// the application object.
extern TConvertSessionObjectFactory* CurrentSessionObjectFactory;
