#pragma once
// How an import finds the sheet a session names: the spellings of a requested name that it tries,
// shared by the readers that read one sheet only (TsWorkbook::SheetWanted) and the source that
// picks the sheet (TExcelReader, TWorkbookExcelObject), so that both take the same sheet.
#include <string>
#include <vector>

// The names an import finds a requested sheet by, in the order it tries them (each ignoring ASCII
// letter case): the name as given, then with its '$' removed or one added at its end; for a name
// in apostrophes ('Q1', as older session files wrote plain names) the same two without them. A
// workbook that has both 'Q1' and Q1 gives the sheet named exactly as requested.
std::vector<std::string> SheetNameCandidates(const std::string& name);
