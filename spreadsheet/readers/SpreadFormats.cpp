/*
 * Registers each spreadsheet format through its reader's registration function, once per process.
 * A static flag turns later calls into no-ops, and the order of the calls sets the order in which
 * detection tries the readers.
 */
#include "spreadsheet/readers/SpreadFormats.h"

#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/biff/BIFF2Reader.h"
#include "spreadsheet/biff/BIFF5Reader.h"
#include "spreadsheet/biff/BIFF8Reader.h"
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
  // In this order.
  RegisterBIFF2Format();
  RegisterBIFF5Format();
  RegisterBIFF8Format();
  RegisterOOXMLFormat();
  RegisterExcelXMLFormat();
  RegisterOpenDocFormat();
  RegisterCSVFormat();
  RegisterHTMLFormat();
  RegisterWikiTableFormats();
}
