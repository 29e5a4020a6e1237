/*
 * Holds the registrations a concrete factory fills (extension to conversion kind, and per-kind
 * file settings) and builds sessions from them. NewConvertSession checks the file's stated kind,
 * takes the kind options from the file or else its extension, resolves a destination chosen by
 * file, then builds and loads the session. The set and item-map options are chosen by the kind's
 * shape (one to one, N to one or N to N), and any other shape throws.
 */
#include "session/ConvertSessionObjectFactory.h"
#include "session/Outputer.h"
#include "session/SessionExecutor.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ClassName.h"
#include "session/DataWriter.h"
#include "session/SessionIni.h"

// Null until the application object sets it.
TConvertSessionObjectFactory* CurrentSessionObjectFactory = nullptr;

void TConvertSessionObjectFactory::AfterConstruction() {
  // Both registries are emptied before the subclass registers, so a second call rebuilds them
  // instead of adding duplicates.
  SessionTypes.Clear();
  RegisterSessionTypes();
  FileSettings.clear();
  RegisterFileSettings();
}

void TConvertSessionObjectFactory::AddSessionType(const std::string& Ext, const std::string& ConvertType) {
  SessionTypes.Add(Ext, ConvertType);
}

void TConvertSessionObjectFactory::AddFileSetting(const std::string& ConvertType,
                                                  const TSessionFileSetting& Setting) {
  // A later setting for the same kind replaces the earlier one.
  FileSettings[ConvertType] = Setting;
}

void TConvertSessionObjectFactory::RaiseKindError(const std::string& Method, const std::string& Kind) const {
  // For example, Method NewDestOptions and Kind Xml on a factory of class TFoo give
  // "TFoo.NewDestOptions Error: Xml".
  throw Exception(ClassNameOf(*this) + "." + Method + " Error: " + Kind);
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& FileName) {
  std::string Ext = platform::rtl::ExtractFileExt(FileName);
  // The extension, dot included, is compared with ==, so letter case counts here.
  for (size_t I = 0; I < SessionTypes.Count(); ++I)
    if (SessionTypes.Names(I) == Ext) return true;
  return false;
}

TSessionFileSetting TConvertSessionObjectFactory::GetFileSetting(const std::string& ConvertType) const {
  auto It = FileSettings.find(ConvertType);
  // An unregistered kind gets a default-constructed setting.
  return It == FileSettings.end() ? TSessionFileSetting{} : It->second;
}

std::string TConvertSessionObjectFactory::GetConvertTypeByExt(const std::string& Ext) const {
  // No extension gives no kind, without a lookup.
  if (Ext.empty()) return "";
  return SessionTypes.Values(Ext);
}

bool TConvertSessionObjectFactory::IsFileSourceType(const std::string& TypeName) {
  // An exact, case-sensitive match against these eight source kinds.
  for (const char* Name : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"})
    if (TypeName == Name) return true;
  return false;
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::NewSession(const std::string& FileName) {
  return NewConvertSession(FileName);
}

void TConvertSessionObjectFactory::CheckConvertType(const std::string& FileName) const {
  const std::string Section = DetectSessionSection(FileName);
  if (Section.empty()) return;
  const std::string Kind = platform::rtl::Trim(TSessionIni(FileName).ReadString(Section, "ConvertType"));
  // A missing or blank ConvertType passes; the session then takes the kind of its extension.
  if (Kind.empty()) return; // the extension's kind
  std::string Kinds;
  for (size_t I = 0; I < SessionTypes.Count(); ++I) {
    const std::string Known = SessionTypes.ValueFromIndex(I);
    // Any registered kind passes at once. Otherwise the loop has gathered every registration for
    // the error text, each as kind and extension, e.g. "ExcelToTable (.xlf)".
    if (platform::rtl::SameText(Kind, Known)) return;
    Kinds += (Kinds.empty() ? "" : " or ") + Known + " (" + SessionTypes.Names(I) + ")";
  }
  // Run as the extension's kind, a session of another kind would import what it never meant to.
  throw ERunRefused("ConvertType \"" + Kind + "\" in " + FileName + " is not a kind of session: use " +
                    Kinds);
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewConvertSession(const std::string& FileName) {
  CheckConvertType(FileName);
  // Kind options read from the file come first; the extension decides only when the file yields
  // none.
  auto Options = TConvertTypeOptions::CreateFromSessionFile(FileName);
  if (!Options)
    Options = TConvertTypeOptions::CreateFromConvertType(
        GetConvertTypeByExt(platform::rtl::ExtractFileExt(FileName)));
  // A destination chosen by file is replaced by the type read from the session file; the set form
  // appends "Set" to it.
  if (Options->DestType == "SelectFile")
    Options->DestType = TConvertTypeOptions::ReadUnloadDestType(FileName);
  else if (Options->DestType == "SelectFileSet")
    Options->DestType = TConvertTypeOptions::ReadUnloadDestType(FileName) + "Set";
  // The file is loaded only after the session holds its kind's models, so each model reads its own
  // keys.
  auto Session = NewSessionByType(std::move(Options));
  Session->LoadFromFile(FileName);
  return Session;
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewSessionByType(std::unique_ptr<TConvertTypeOptions> Options) {
  // The kind name is copied before Options moves into the session.
  std::string ConvertType = Options->ConvertType;
  auto Session = std::make_unique<TConvertSession>(*this, std::move(Options));
  Session->SetSessionFileSetting(GetFileSetting(ConvertType));
  return Session;
}

std::unique_ptr<TItemMapOptions>
TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& Options) {
  // The shapes are tested in this order, so a kind that answers to more than one takes the first.
  if (Options.IsOneToOne()) return std::make_unique<T1To1ItemMapOptions>();
  if (Options.IsNToOne()) return std::make_unique<TNTo1ItemMapOptions>();
  if (Options.IsNToN()) return std::make_unique<TNToNItemMapOptions>(*this, Options);
  throw Exception("TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " +
                  Options.GetInfoText());
}

std::unique_ptr<TSourceSetOptions>
TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& Options) {
  if (Options.IsOneToOne()) return std::make_unique<T1ItemSourceSetOptions>(*this, Options.SourceType);
  if (Options.IsNToOne())
    return std::make_unique<TNItemSourceSetOptions>(*this, RemoveSetSuffix(Options.SourceType),
                                                    "SetTypeNTo1");
  if (Options.IsNToN())
    return std::make_unique<TNItemSourceSetOptions>(*this, RemoveSetSuffix(Options.SourceType),
                                                    "SetTypeNToN");
  throw Exception("TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " +
                  Options.GetInfoText());
}

std::unique_ptr<TDestSetOptions>
TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& Options) {
  // One destination serves both one-to-one and N-to-one kinds; only N to N has a set of
  // destinations.
  if (Options.IsOneToOne() || Options.IsNToOne())
    return std::make_unique<T1ItemDestSetOptions>(*this, Options.DestType);
  if (Options.IsNToN())
    return std::make_unique<TNItemDestSetOptions>(*this, RemoveSetSuffix(Options.DestType));
  throw Exception("TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " +
                  Options.GetInfoText());
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor(const std::string& /*FileName*/) {
  return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string& /*SessionFileName*/,
                                                                     const std::string& LogFileName) {
  auto Outputer = std::make_unique<TLogConvertOutputer>();
  Outputer->SetLogFile(LogFileName);
  // Set after SetLogFile, so standard error is the fallback whatever LogFileName was.
  Outputer->ToStdErrWithoutLogFile = true;
  return Outputer;
}
