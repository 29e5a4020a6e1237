#pragma once
// File and folder helpers of the runtime, and the per-user configuration folder.
// Failures to read or write raise EInOutError with a message naming the file.
#include <string>
#include <string_view>

namespace platform::rtl {

bool FileExists(const std::string& path);      // a regular file (or a link to one)
bool DirectoryExists(const std::string& path); // a folder (or a link to one)
// Creates the folder and any missing parents with the given mode; true when it exists afterwards.
bool ForceDirectories(const std::string& path, unsigned mode = 0777);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);

// The whole content of a file. Raises EInOutError when it cannot be read.
std::string ReadFileText(const std::string& path);
// Replaces the file by Data so that a crash leaves either the old or the new content: the
// data goes to a temporary file in the same folder that is then renamed over the target.
// The new file keeps the mode of the file it replaces and a new file gets Mode masked by the
// umask; with ExactMode the file gets Mode exactly in both cases (files that hold secrets).
void WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0666,
                     bool exactMode = false);
// Sets the permission bits of an existing file; false on failure.
bool SetFileMode(const std::string& path, unsigned mode);

std::string ExtractFileName(std::string_view path); // after the last '/'
std::string ExtractFilePath(std::string_view path); // up to and including the last '/'
std::string ExtractFileDir(std::string_view path);  // the folder without the trailing '/'
std::string ExtractFileExt(std::string_view path);  // from the last '.' of the name, "" when none
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
std::string ExpandFileName(std::string_view path); // absolute, without "." and ".." parts

// The full path of the running executable (empty when unknown).
std::string GetExecutablePath();
// The user's home folder ($HOME, else the password database), with a trailing '/'.
std::string GetHomeDir();

// The application's name, as the runtime keeps it: the executable's name until a GUI title
// replaces it. The per-user configuration folder is named after it in lower case.
void SetApplicationName(std::string_view name);
std::string GetApplicationName();
// $XDG_CONFIG_HOME (when set and absolute, else ~/.config) + the lower-case application name
// + '/'. The folder is created with mode 0700 when missing.
std::string GetUserConfigDir();

} // namespace platform::rtl
