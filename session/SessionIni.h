#pragma once
// The session file as the option objects read and write it: one INI object per save or load,
// texts verbatim, integers in decimal (a text that is not a number reads as the default),
// Booleans written as 1 and 0 and read by ReadYesNoKey (core/YesNoKey.h): "1"/"0", "yes"/"no",
// "true"/"false" (and "on"/"off") in any letter case; a missing or empty value gives the default,
// any other one the default with a warning in the run's log.
#include <memory>
#include <set>
#include <string>

// The section of a session file: "Load", "Unload", "Import", "Export" or "Convert" for the first
// of the markers "[load]", "[unload]", "[import]", "[export]", "[convert]" (in this order, letter
// case ignored) that the file holds anywhere; empty when none.
std::string DetectSessionSection(const std::string& FileName);

class TSessionIni {
public:
  explicit TSessionIni(const std::string& FileName);
  ~TSessionIni();
  TSessionIni(const TSessionIni&) = delete;
  TSessionIni& operator=(const TSessionIni&) = delete;

  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default = "");
  int ReadInteger(const std::string& Section, const std::string& Key, int Default);
  bool ReadBool(const std::string& Section, const std::string& Key, bool Default);

  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Key, int Value);
  void WriteBool(const std::string& Section, const std::string& Key, bool Value);

  // Writes the changes to the file; raises when it cannot.
  void UpdateFile();

private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

// While one lives, every key that an option object reads or writes through a TSessionIni is noted
// (in lower case); the command-line run compares them with the keys a session file holds, so
// that a misspelt key is named instead of silently changing the run. With NoWrites, UpdateFile
// writes nothing: the objects only say which keys they know.
class TSessionKeyRecorder {
public:
  TSessionKeyRecorder();
  ~TSessionKeyRecorder();
  TSessionKeyRecorder(const TSessionKeyRecorder&) = delete;
  TSessionKeyRecorder& operator=(const TSessionKeyRecorder&) = delete;

  std::set<std::string> Keys;
  bool NoWrites = false;

  static TSessionKeyRecorder* Active();
  static void Note(const std::string& Key);

private:
  TSessionKeyRecorder* Outer;
};
