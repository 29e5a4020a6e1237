#pragma once
// The session file as the option objects read and write it: one INI object per save or load,
// texts verbatim, integers in decimal (a text that is not a number reads as the default),
// Booleans written as 1 and 0 and read as true when the value begins with 1. A missing or empty
// value gives the default.
#include <memory>
#include <string>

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
