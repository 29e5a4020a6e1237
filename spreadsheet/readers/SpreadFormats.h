#pragma once
// Registers every spreadsheet format with the format registry, in the fixed order
// BIFF2, BIFF5, BIFF8, Office Open XML, Excel 2003 XML, OpenDocument, CSV, HTML, wiki tables
// (pipes, then the write-only WikiMedia format). Format ids equal their kinds, and the order is
// the order in which detection tries readers, so it matters.
//
// Call it once at start-up, before any workbook is opened (later calls do nothing). Formats are
// not registered by static initialisers: the linker drops unreferenced objects of static
// libraries, and with them such initialisers.
//
// Adding a reader: give its unit a registration function, for example
//   void RegisterCSVFormat();  // calls RegisterSpreadFormat(sfCSV, SpreadReaderClass<TsCSVReader>(
//                              //   "TsCSVReader"), ..., "CSV", "CSV", {".csv", ".txt"})
// that stores the returned id where its unit keeps it, and call it from RegisterAllSpreadFormats
// at its place in the order above (the BIFF readers live in spreadsheet/biff). The windows'
// file filters follow the registered extensions (source/WorkbookFileKinds.h).
void RegisterAllSpreadFormats();
