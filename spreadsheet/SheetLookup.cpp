/*
 * Builds the ordered list of spellings an import tries for a requested sheet name, adding
 * apostrophe-free variants only when dequoting changes the name.
 */
#include "spreadsheet/SheetLookup.h"

#include "platform/rtl/StrUtils.h"

std::vector<std::string> SheetNameCandidates(const std::string& name) {
  auto dollarToggled = [](const std::string& n) {
    const size_t dollar = n.find('$');
    // Only the first '$' is removed: "Q1$" gives "Q1", "A$B" gives "AB", and "Q1" gives "Q1$".
    return dollar == std::string::npos ? n + "$" : std::string(n).erase(dollar, 1);
  };
  std::vector<std::string> names{name, dollarToggled(name)};
  const std::string plain = platform::rtl::DequoteStr(name, '\'');
  if (plain != name && !plain.empty()) {
    names.push_back(plain);
    names.push_back(dollarToggled(plain));
  }
  return names;
}
