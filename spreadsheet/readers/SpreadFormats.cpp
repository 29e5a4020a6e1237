#include "spreadsheet/readers/SpreadFormats.h"

#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/readers/CSVReader.h"
#include "spreadsheet/readers/ExcelXMLReader.h"
#include "spreadsheet/readers/HTMLReader.h"
#include "spreadsheet/readers/ODSReader.h"
#include "spreadsheet/readers/OOXMLReader.h"
#include "spreadsheet/readers/WikiTableReader.h"

void RegisterAllSpreadFormats() {
  static bool done = false;
  if (done) return;
  done = true;
  // In this order (each line becomes a call when its reader exists):
  // BIFF2:            RegisterBIFF2Format()          (spreadsheet/biff)
  // BIFF5:            RegisterBIFF5Format()          (spreadsheet/biff)
  // BIFF8:            RegisterBIFF8Format()          (spreadsheet/biff)
  RegisterOOXMLFormat();
  RegisterExcelXMLFormat();
  RegisterOpenDocFormat();
  RegisterCSVFormat();
  RegisterHTMLFormat();
  RegisterWikiTableFormats();
}
