#pragma once
// Row writers whose target is a file. TFileWriter holds what every file target shares: the
// output name (with date and time placeholders), the encoding, the field names and the source
// field types. TFlatFileWriter owns the open file: it creates it (keeping the previous file as
// ".bak"), writes the byte-order mark and writes texts in the chosen encoding. A file that must
// never be seen in part (a script) is written beside its name under ".tabulon-<pid>-<n>.tmp"
// and takes the name only when complete.
#include "platform/db/FieldType.h"
#include "session/DataWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How a writer writes its texts for an encoding name: "ANSI" exactly writes the UTF-8 bytes
// unchanged (the texts are not converted to a code page); a name containing "UTF-8" writes
// UTF-8; "Unicode Big Endian" UTF-16 big-endian; any other name, the empty one included,
// UTF-16 little-endian.
enum class TOutputEncoding { Ansi, Utf8, Utf16Le, Utf16Be };
TOutputEncoding OutputEncodingOf(std::string_view Name);
// The writers' own name of an encoding name as users write it ("utf8", "UTF_8", "utf-16le"...);
// empty when it names none of them.
std::string CanonicalEncodingName(std::string_view Name);

class TFileWriter : public TDataWriter {
public:
  std::string SourceStructName; // copied from the source structure, not read here
  std::unordered_map<std::string, TFieldType> FieldTypes;
  std::string Encoding; // "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"
  std::string FileNameTemplate;
  std::string FileName; // the template with its date and time placeholders replaced
  std::vector<std::string> FieldNames;
  std::vector<std::string> SourceFieldNames; // source column at each position, for FieldTypes
  TTableStruct* TableStruct = nullptr;       // not owned

  // Placeholders "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" take the current time.
  void SetFileName(const std::string& Name);
  void SetEncoding(const std::string& Name) { Encoding = Name; }
  void SetFieldNames(const std::vector<std::string>& Names) { FieldNames = Names; }
  const std::vector<std::string>& GetFieldNames() override { return FieldNames; }
  std::string GetDestDesc() override { return "To File: " + FileName; }
  // The rows go to a file; a script stores them only when it runs.
  const char* TakenRowsWord() override { return "written"; }
  void InitBySourceTableStruct(TTableStruct& Struct) override;
  virtual void SetTableStruct(TTableStruct& Struct);
  // Creates the folder of FileName with its missing parents; raises EInOutError when it cannot.
  void ForceFileDir();
};

class TFlatFileWriter : public TFileWriter {
public:
  TFlatFileWriter() = default;
  ~TFlatFileWriter() override;

  std::string Line; // the row being built
  // The permissions a file is created with (before the umask): a file that holds rows others
  // must not read asks for 0600.
  unsigned CreateMode = 0666;

  // Whether the file is written beside the target and takes its name only once it is complete
  // (AfterWork): a run that fails, stops (DiscardUnsent) or is killed, or a write that fails,
  // leaves the previous file under its name, untouched. Otherwise the file is created at once
  // and written in place (a file other programs read while it grows).
  bool WholeFileOnly = false;

  // Creates FileName. A device or a pipe of that name is written as it is; anything else that
  // is not a regular file is refused (ERunRefused). A file of that name is kept as FileName +
  // ".bak" (replacing an older one), and only once the new file could be created (WholeFileOnly:
  // once it is complete); a failure leaves the previous file where it was. WholeFileOnly also
  // removes, with a warning, the temporary files that killed runs (their process is gone) left
  // in the folder. Raises EInOutError.
  void OpenFile();
  bool IsOpen() const { return Fd >= 0; }
  void WriteBOM();
  // Writes the text in the output encoding; raises when the file is not open or the write
  // fails.
  void WriteText(std::string_view Text);
  void WriteAnsiText(std::string_view Text);
  void WriteUtf8Text(std::string_view Text);
  void WriteUtf16Text(std::string_view Text, bool BigEndian);
  // Hands what is buffered to the operating system, so that a reader of the file sees it.
  void Flush();
  // The bytes handed to the operating system since the file was opened (a write that failed
  // part way counts what it wrote).
  int64_t Written() const { return WrittenBytes; }
  // Closes the file.
  void AfterWork() override;
  // A file written beside its name has not taken it yet (WholeFileOnly): nothing of this run is
  // under the target's name.
  bool TargetUntouched() override { return WholeFileOnly && !Touched; }
  // The run stopped before its end: a file written beside its name is dropped.
  void DiscardUnsent() override;

private:
  void Put(std::string_view Bytes);
  // Closes the file; with Throw, a file written beside the target takes its name, and a
  // failure raises. Without, such a file is dropped.
  void CloseFile(bool Throw);
  // Drops the file being written beside the target.
  void Abandon();
  // The complete file written beside the target takes its name; the previous file becomes
  // ".bak". False (errno set) when it cannot.
  bool TakeTargetName();
  int Fd = -1;
  int64_t WrittenBytes = 0;
  std::string Buffer;
  std::string TempName; // the file written beside the target, until it takes its name
  bool Touched = false; // this opening wrote under the target's name (in place, or complete)
};

// Creates Name for writing (mode Mode before the umask) and returns its descriptor; a file of
// that name is first renamed to Name + ".bak" (an older ".bak" is replaced by that rename), and
// only after a file in the same folder could be created. Raises EInOutError.
int CreateFileKeepingBak(const std::string& Name, unsigned Mode = 0666);
