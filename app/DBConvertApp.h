#pragma once
// Adds the database kinds of the two sides, their database and convert-object factories, the
// command-line run and the system information for error reports.
#include "app/ConvertApp.h"
#include "app/DBConvertObjectFactory.h"

#include <memory>
#include <string>

class TDBObjectFactory;

class TDBConvertApp : public TConvertApp {
public:
  ~TDBConvertApp() override;

  std::string SourceDBType;
  std::string DestDBType;
  TDBObjectFactory* SourceDBObjectFactory = nullptr; // owned, may be absent
  TDBObjectFactory* DestDBObjectFactory = nullptr;   // owned unless it is the source one
  std::unique_ptr<TDBConvertObjectFactory> SourceConvertObjectFactory;
  std::unique_ptr<TDBConvertObjectFactory> DestConvertObjectFactory;

  // The edition's source alias, "To" and destination alias.
  virtual std::string GetTypePairCode() const = 0;

  int RunCommandLine() override;
  std::string GetSystemInfo() override;
  TLogonOption* GetSourceLogonOption() override;
  TLogonOption* GetDestLogonOption() override;
  void CreateDBObjects() override;
  void FreeDBObjects() override;
  virtual void SetSourceDBType();
  virtual void SetDestDBType();
  std::string GetSourceDBType() const { return SourceDBType; }
  std::string GetDestDBType() const { return DestDBType; }
  virtual TDBObjectFactory* CreateSourceDBObjectFactory();
  virtual TDBObjectFactory* CreateDestDBObjectFactory();
  virtual bool IsSameDB() { return false; }
  // "DB Type: " + kind + CR LF + "Version: " + server version for a connected side, else empty.
  std::string GetSourceDBInfo();
  std::string GetDestDBInfo();
  static TDBConvertApp* GetInstance();

protected:
  TDBConvertApp() = default;

private:
  TDBObjectFactory* NewDBObjectFactory(const std::string& dbType);
  static std::string ServerVersion(TDBObjectFactory* factory);
};
