#include "source/FolderScanner.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

char LowerAscii(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool WildcardMatch(const std::string& Name, const std::string& Mask) {
  size_t N = 0, M = 0, StarM = std::string::npos, StarN = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == '?' || LowerAscii(Mask[M]) == LowerAscii(Name[N]))) {
      ++N;
      ++M;
    } else if (M < Mask.size() && Mask[M] == '*') {
      StarM = M++;
      StarN = N;
    } else if (StarM != std::string::npos) {
      M = StarM + 1;
      N = ++StarN;
    } else
      return false;
  }
  while (M < Mask.size() && Mask[M] == '*')
    ++M;
  return M == Mask.size();
}

} // namespace

bool TFolderScanner::MatchesMask(const std::string& Name, const std::string& Mask) {
  if (WildcardMatch(Name, Mask)) return true;
  // "*.*" and "book.*" also take names without a dot, as users of these masks expect.
  return Mask.size() >= 2 && Mask.compare(Mask.size() - 2, 2, ".*") == 0 &&
         WildcardMatch(Name, Mask.substr(0, Mask.size() - 2));
}

void TFolderScanner::Reset() {
  FileCount = 0;
  FirstFile.clear();
  SkippedLockFiles.clear();
  Files.clear();
}

void TFolderScanner::Scan() {
  if (Folder.empty()) return;
  Folder = platform::rtl::IncludeTrailingPathDelimiter(Folder);
  std::unordered_set<std::string> Visited;
  ScanFolder(Folder, Visited);
}

void TFolderScanner::ScanFolder(const std::string& Dir, std::unordered_set<std::string>& Visited) {
  std::error_code Ec;
  // A link back to a folder above must not make the scan run forever.
  std::string Real = fs::weakly_canonical(fs::path(Dir), Ec).string();
  if (Ec) Real = Dir;
  if (!Visited.insert(Real).second) return;

  std::vector<std::string> FileNames, DirNames;
  fs::directory_iterator It(Dir, fs::directory_options::skip_permission_denied, Ec);
  for (; !Ec && It != fs::directory_iterator(); It.increment(Ec)) {
    std::error_code TypeEc;
    std::string Name = It->path().filename().string();
    if (It->is_directory(TypeEc))
      DirNames.push_back(Name);
    else
      FileNames.push_back(Name);
  }
  std::sort(FileNames.begin(), FileNames.end());
  std::sort(DirNames.begin(), DirNames.end());

  // "*.xls;*.xlsx" takes the names that one of its masks takes.
  std::vector<std::pair<std::string, std::string>> Masks;
  for (size_t Start = 0; Start <= FileMask.size();) {
    size_t Semi = FileMask.find(';', Start);
    if (Semi == std::string::npos) Semi = FileMask.size();
    std::string Mask = platform::rtl::Trim(FileMask.substr(Start, Semi - Start));
    if (!Mask.empty() || Masks.empty()) Masks.emplace_back(Mask, platform::rtl::ExtractFileExt(Mask));
    Start = Semi + 1;
  }
  for (const auto& Name : FileNames) {
    // Finder's folder settings are never data.
    if (Name.find("DS_Store") != std::string::npos) continue;
    // The extension must be the mask's exactly: "*.xls" takes neither book.xlsx nor book.XLS.
    const std::string NameExt = platform::rtl::ExtractFileExt(Name);
    if (std::none_of(Masks.begin(), Masks.end(), [&](const auto& M) {
          return MatchesMask(Name, M.first) && (M.second == ".*" || NameExt == M.second);
        }))
      continue;
    std::string Path = Dir + Name;
    // "~$book.xlsx" is the lock file that Office keeps beside a workbook while it is open: never
    // a workbook, and no failure of the run either.
    if (Name.rfind("~$", 0) == 0) {
      SkippedLockFiles.push_back(Path);
      continue;
    }
    ++FileCount;
    Files.push_back(Path);
    if (FirstFile.empty()) {
      std::error_code SizeEc;
      auto Size = fs::file_size(fs::path(Path), SizeEc);
      if (!SizeEc && Size > 0) FirstFile = Path;
    }
  }
  if (!Recursive) return;
  for (const auto& Name : DirNames)
    ScanFolder(Dir + Name + "/", Visited);
}
