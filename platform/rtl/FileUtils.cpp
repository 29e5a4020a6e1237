/*
 * File and path helpers over POSIX calls: existence tests through stat, recursive folder creation,
 * reading a whole file into one string, atomic replacement through a uniquely named temporary file
 * and rename, string-only path splitting on '/', and the per-user configuration folder built from
 * XDG_CONFIG_HOME or the home folder plus an application name kept under a mutex. Failures to read
 * or write raise EInOutError carrying the strerror text; the functions returning bool report
 * failure through their result.
 */
#include "platform/rtl/FileUtils.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::rtl {

// stat follows links, so a link to a regular file counts; an empty path is false without a call.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Parents are created first by recursion: "/a/b/" becomes "/a/b", "/a" is made if missing, then
// "/a/b"; the root alone reduces to "" and is only tested.
bool ForceDirectories(const std::string& path, unsigned mode) {
  std::string p = ExcludeTrailingPathDelimiter(path);
  if (p.empty()) return DirectoryExists("/");
  if (DirectoryExists(p)) return true;
  std::string parent = ExtractFileDir(p);
  // The parent != p test keeps the recursion from calling itself on the same path.
  if (!parent.empty() && parent != p && !DirectoryExists(parent) && !ForceDirectories(parent, mode))
    return false;
  // EEXIST is tolerated so a folder made meanwhile elsewhere counts; the check after it rejects a
  // non-folder at that path.
  if (::mkdir(p.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
  return DirectoryExists(p);
}

bool DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

static std::string ErrText(int err) {
  return std::strerror(err);
}

std::string ReadFileText(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EInOutError("Unable to open file \"" + path + "\": " + ErrText(errno));
  std::string data;
  // A regular file is read straight into a string of its size: a large workbook then costs its
  // size once, not the doubling of a growing string with a copy at each step.
  struct stat info {};
  // Only a regular file with a positive size is reserved for; pipes and files reporting size 0 go
  // through buf.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    data.reserve(static_cast<std::size_t>(info.st_size));
  char buf[65536];
  for (;;) {
    const std::size_t at = data.size();
    // While the reserved room left is at least 64 KiB, read straight into the string's tail and
    // shrink it to what arrived; e.g. a 200000-byte file fills the reserve directly until under 64
    // KiB is left, then the rest goes through buf and append.
    const bool direct = data.capacity() - at >= sizeof buf;
    if (direct) data.resize(data.capacity());
    char* to = direct ? data.data() + at : buf;
    ssize_t n = ::read(fd, to, direct ? data.size() - at : sizeof buf);
    // errno is saved before the resize, which could otherwise disturb it.
    const int e = errno;
    // On an error or end of file the string shrinks back to what it held before this read.
    if (direct) data.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n < 0) {
      if (e == EINTR) continue;
      ::close(fd);
      throw EInOutError("Unable to read file \"" + path + "\": " + ErrText(e));
    }
    if (n == 0) break;
    if (!direct) data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool SetFileMode(const std::string& path, unsigned mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

void WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode, bool exactMode) {
  // Counter and process id make the temporary name unique; O_EXCL never opens an existing file,
  // and only EEXIST leads to another of at most 100 names.
  static std::atomic<unsigned> counter{0};
  struct stat old {};
  bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // The mode given to open is masked by the umask, which is why the mode is set again below with
    // fchmod.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EInOutError("Unable to create file \"" + path + "\": " + ErrText(errno));
  // Saves errno first, then closes and removes the temporary file so a failed write leaves nothing
  // behind.
  auto fail = [&](const char* what) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw EInOutError(std::string(what) + " \"" + path + "\": " + ErrText(e));
  };
  const char* p = data.data();
  std::size_t left = data.size();
  // write may take fewer bytes than asked, so the loop continues from where it stopped.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Unable to write file");
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The mode is set on the open file before the rename, so the file never appears at path with a
  // different mode; 07777 keeps the setuid, setgid and sticky bits too.
  if (exactMode)
    ::fchmod(fd, static_cast<mode_t>(mode));
  else if (hadOld)
    ::fchmod(fd, old.st_mode & 07777);
  // close can report a delayed write error; the target has not been touched yet.
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EInOutError("Unable to write file \"" + path + "\": " + ErrText(e));
  }
  // The temporary file shares the target's folder, so rename replaces the target in one step.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EInOutError("Unable to replace file \"" + path + "\": " + ErrText(e));
  }
}

std::string ExtractFileName(std::string_view path) {
  auto p = path.rfind('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view path) {
  auto p = path.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

// "/x" gives "/", "a/b" gives "a", and a name with no '/' gives "".
std::string ExtractFileDir(std::string_view path) {
  auto p = path.rfind('/');
  if (p == std::string_view::npos) return std::string();
  if (p == 0) return "/";
  return std::string(path.substr(0, p));
}

// "a.tar.gz" gives ".gz"; "v1.2/file" gives "" because the last dot lies before the last '/'.
std::string ExtractFileExt(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string();
  return std::string(path.substr(dot));
}

// "a/b.txt" with ".csv" gives "a/b.csv"; "a.d/b" gives "a.d/b.csv".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  std::string base(path);
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) base.resize(dot);
  return base + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  // An empty path becomes "/".
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

// "a//" gives "a"; "/" and "//" both give "".
std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  while (r.size() > 1 && r.back() == '/')
    r.pop_back();
  if (r == "/") r.clear();
  return r;
}

// With the working folder "/home/u", "../x/./y" gives "/home/x/y"; ".." at the root stays at the
// root, and if getcwd fails the path is taken from the root.
std::string ExpandFileName(std::string_view path) {
  std::string full;
  if (!path.empty() && path[0] == '/') {
    full = std::string(path);
  } else {
    char buf[4096];
    full = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    full += '/';
    full += path;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  // i <= size lets the part after the last '/' be handled; i then passes the end and the loop
  // stops.
  while (i <= full.size()) {
    auto j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string r;
  for (const auto& p : parts) {
    r += '/';
    r += p;
  }
  // The root stays "/"; a trailing delimiter of the input is kept.
  if (r.empty() || full.back() == '/') r += '/';
  return r;
}

std::string GetExecutablePath() {
  char buf[4096];
  // readlink writes no terminating NUL, so the returned length bounds the string.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

// An empty HOME counts as unset; "/tmp" is the last fallback.
std::string GetHomeDir() {
  const char* h = std::getenv("HOME");
  std::string home = h ? h : "";
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return IncludeTrailingPathDelimiter(home);
}

namespace {
// Guards the name, which SetApplicationName and GetApplicationName may reach from different
// threads.
std::mutex appNameMutex;
std::string& AppNameRef() {
  static std::string name = "tabulon";
  return name;
}
} // namespace

void SetApplicationName(std::string_view name) {
  std::lock_guard<std::mutex> lock(appNameMutex);
  AppNameRef() = std::string(name);
}

std::string GetApplicationName() {
  std::lock_guard<std::mutex> lock(appNameMutex);
  return AppNameRef();
}

std::string GetUserConfigDir() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored; with HOME=/home/u and the name "Tabulon" the result is
  // "/home/u/.config/tabulon/".
  std::string base = (x && x[0] == '/') ? std::string(x) : GetHomeDir() + ".config";
  std::string dir = IncludeTrailingPathDelimiter(base) + LowerCase(GetApplicationName());
  ForceDirectories(dir, 0700);
  return IncludeTrailingPathDelimiter(dir);
}

} // namespace platform::rtl
