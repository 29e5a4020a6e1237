/*
 * Creates the wizard pages for a convert type through a table of makers that RegisterWizardPages
 * fills. Most New...Dlg methods first check that the source or target type is one their page
 * supports and otherwise raise an exception naming the operation and the options; then they call
 * the maker. An empty maker raises instead of returning null. Makers that take arguments are
 * wrapped in a closure over the prepared arguments, so the shared Make can call them.
 * RegisterWizardPages must run before any page is asked for, and it also gives the table viewer
 * its SQL and row views.
 */
#include "ui/WizardPageFactory.h"

#include "core/StrHelpers.h"
#include "database/TableDestDataViewer.h"
#include "platform/rtl/Exception.h"
#include "session/ConvertTypeOptions.h"
#include "source/WorkbookFileKinds.h"
#include "ui/ItemMapDlg.h"
#include "ui/OpenExcelDlg.h"
#include "ui/OpenFolderDlg.h"
#include "ui/OpenUrlDlg.h"
#include "ui/OutputAllDlg.h"
#include "ui/OutputDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"
#include "ui/TextViewerForm.h"
#include "ui/ViewDataForm.h"
#include "ui/WizardDlg.h"

namespace {

// Always throws, so callers need no return after it.
[[noreturn]] void KindError(const std::string& operation, const TConvertTypeOptions& options) {
  throw Exception("TRowvaneSessionObjectFactory." + operation + " Error: " + options.GetInfoText());
}

TWizardDlg* Make(const std::function<TWizardDlg*()>& maker, const std::string& operation,
                 const TConvertTypeOptions& options) {
  if (!maker)
    throw Exception("TRowvaneSessionObjectFactory." + operation + ": the page is not part of this build (" +
                    options.GetInfoText() + ")");
  return maker();
}

} // namespace

TWizardPageMakers& WizardPageMakers() {
  // One table for the whole program, built on first use.
  static TWizardPageMakers makers;
  return makers;
}

TWizardDlg* TWizardPageFactory::NewSourceSetDlg(const TConvertTypeOptions& options) {
  if (options.SourceType != "ExcelSet") KindError("NewSourceSetDlg", options);
  const auto& maker = WizardPageMakers().SourceSetDlg;
  // Every workbook kind first (the default), then each kind alone, then every file.
  std::vector<std::string> filters = WorkbookFileMasks();
  filters.insert(filters.begin(), WorkbookFolderFilter());
  filters.push_back("*.*");
  // The closure captures filters and maker by reference; Make calls it before this function
  // returns, so both are still alive.
  return Make(maker ? std::function<TWizardDlg*()>([&] { return maker(filters); }) : nullptr,
              "NewSourceSetDlg", options);
}

TWizardDlg* TWizardPageFactory::NewOpenSourceDlg(const TConvertTypeOptions& options) {
  // Accepts any source type that RemoveSetSuffix reduces to "Excel".
  if (RemoveSetSuffix(options.SourceType) != "Excel") KindError("NewOpenSourceDlg", options);
  return Make(WizardPageMakers().OpenSourceDlg, "NewOpenSourceDlg", options);
}

TWizardDlg* TWizardPageFactory::NewSetTargetDlg(const TConvertTypeOptions& options) {
  if (RemoveSetSuffix(options.DestType) != "Table") KindError("NewSetTargetDlg", options);
  return Make(WizardPageMakers().SetTargetDlg, "NewSetTargetDlg", options);
}

TWizardDlg* TWizardPageFactory::NewSetTargetSetDlg(const TConvertTypeOptions& options) {
  // No target-set page exists for any type: this always raises.
  KindError("NewSetTargetSetDlg", options);
}

TWizardDlg* TWizardPageFactory::NewItemMapDlg(const TConvertTypeOptions& options) {
  // Any type is accepted; only a missing maker raises.
  return Make(WizardPageMakers().ItemMapDlg, "NewItemMapDlg", options);
}

TWizardDlg* TWizardPageFactory::NewOpenUrlDlg(const TConvertTypeOptions& options) {
  const auto& maker = WizardPageMakers().OpenUrlDlg;
  const std::string sourceType = options.SourceType;
  return Make(maker ? std::function<TWizardDlg*()>([&] { return maker(sourceType); }) : nullptr,
              "NewOpenUrlDlg", options);
}

TWizardDlg* TWizardPageFactory::NewSummaryDlg(const TConvertTypeOptions& options) {
  // Only the exact type "Table" gets the preview summary; any other type string gets the simple
  // one.
  if (options.DestType == "Table")
    return Make(WizardPageMakers().PreviewSummaryDlg, "NewSummaryDlg", options);
  return Make(WizardPageMakers().SimpleSummaryDlg, "NewSummaryDlg", options);
}

TWizardDlg* TWizardPageFactory::NewOutputDlg(const TConvertTypeOptions& options) {
  // One-to-one conversions use the single-item output page; all others get the N-item page built
  // for the source type.
  if (options.IsOneToOne()) return Make(WizardPageMakers().OutputDlg, "NewOutputDlg", options);
  const auto& maker = WizardPageMakers().OutputAllDlg;
  const std::string sourceType = options.SourceType;
  return Make(maker ? std::function<TWizardDlg*()>([&] { return maker(sourceType); }) : nullptr,
              "NewOutputDlg", options);
}

void RegisterWizardPages() {
  TWizardPageMakers& m = WizardPageMakers();
  m.OpenSourceDlg = [] { return new TOpenExcelDlg; };
  m.SetTargetDlg = [] { return new TSetTableDlg; };
  m.PreviewSummaryDlg = [] { return new TPreviewSummaryDlg; };
  m.SimpleSummaryDlg = [] { return new TSimpleSummaryDlg; };
  m.OutputDlg = [] { return new TOutputDlg; };
  m.SourceSetDlg = [](const std::vector<std::string>& filters) { return new TOpenFolderDlg(filters); };
  m.OpenUrlDlg = [](const std::string& sourceType) { return new TOpenUrlDlg(sourceType); };
  m.ItemMapDlg = [] { return new TItemMapDlg; };
  m.OutputAllDlg = [](const std::string& sourceType) { return new TOutputAllDlg(sourceType); };
  // What the run page's View shows: the SQL script, or the table's rows.
  TTableDestDataViewer::SetViewers(ShowTextFileViewer, TViewDataForm::ShowTable);
}
