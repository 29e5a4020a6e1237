#pragma once
// The wizard pages of this program's session kinds: a workbook source, a folder of workbooks,
// a table target. Each request checks the kind and builds a fresh page without owner; the page
// reads its session when the wizard shows it. A kind the program does not serve raises
// "TRowvaneSessionObjectFactory.<operation> Error: " + the options' information text.
//
// Each page's unit installs its maker below (RegisterWizardPages installs them all); a maker
// left empty means the page is not part of the build, and asking for it raises.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TConvertTypeOptions;
class TWizardDlg;

struct TWizardPageMakers {
  // The Open Excel page.
  std::function<TWizardDlg*()> OpenSourceDlg;
  // The Set Target page of a table target.
  std::function<TWizardDlg*()> SetTargetDlg;
  // The summary page with the preview of the mapped rows, and the one without.
  std::function<TWizardDlg*()> PreviewSummaryDlg;
  std::function<TWizardDlg*()> SimpleSummaryDlg;
  // The run page of a one-item session.
  std::function<TWizardDlg*()> OutputDlg;
  // The Open Folder page, with its filter list ("*.xls" first and selected).
  std::function<TWizardDlg*(const std::vector<std::string>& filters)> SourceSetDlg;
  // The Open Url page for a source kind.
  std::function<TWizardDlg*(const std::string& sourceType)> OpenUrlDlg;
  // The Map Items page of an N-to-N wizard.
  std::function<TWizardDlg*()> ItemMapDlg;
  // The run page of a session of several items, for the set's source kind.
  std::function<TWizardDlg*(const std::string& sourceType)> OutputAllDlg;
};
TWizardPageMakers& WizardPageMakers();
// Installs the makers of every page of the build.
void RegisterWizardPages();

class TWizardPageFactory {
public:
  static TWizardDlg* NewSourceSetDlg(const TConvertTypeOptions& options);
  static TWizardDlg* NewOpenSourceDlg(const TConvertTypeOptions& options);
  static TWizardDlg* NewSetTargetDlg(const TConvertTypeOptions& options);
  // No session kind of this program makes the target a set: always raises.
  static TWizardDlg* NewSetTargetSetDlg(const TConvertTypeOptions& options);
  static TWizardDlg* NewItemMapDlg(const TConvertTypeOptions& options);
  static TWizardDlg* NewOpenUrlDlg(const TConvertTypeOptions& options);
  // The preview summary for a "Table" destination, else the simple one.
  static TWizardDlg* NewSummaryDlg(const TConvertTypeOptions& options);
  // The single-item run page for a 1-to-1 session, else the N-item one.
  static TWizardDlg* NewOutputDlg(const TConvertTypeOptions& options);
};
