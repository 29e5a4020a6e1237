#pragma once
// The file kinds the workbook readers take, as the file dialogs and the folder page offer them.
#include <string>
#include <vector>

// "*.xls", "*.xlsx", ... : one mask per extension a reader is registered for, in the readers'
// order, each once; the internal names of the wiki-table kinds are left out.
std::vector<std::string> WorkbookFileMasks();
// The masks joined with ';' ("*.xls;*.xlsx;..."), as a folder filter takes them.
std::string WorkbookFolderFilter();
// The workbook file dialog's filter in the "Description|patterns" form: every readable kind,
// then every file.
std::string WorkbookFileFilter();
