#pragma once
// The import wizards: a row of pages that each edit one part of a conversion session, followed
// by the page that runs it. The shape of the wizard follows the conversion kind: one source to
// one target (1 to 1), a set of sources to one target (N to 1), a set to a set (N to N). The
// wizard owns its session and its pages, shows one page at a time, and moves forward (the page
// is filled again), back (the page keeps what the user left on it) or closes every page at once.
#include "ui/WizardDlg.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;

class TConvertWizard {
public:
  // Takes the options into the new session; the factory is CurrentSessionObjectFactory.
  explicit TConvertWizard(std::unique_ptr<TConvertTypeOptions> options);
  virtual ~TConvertWizard();
  TConvertWizard(const TConvertWizard&) = delete;
  TConvertWizard& operator=(const TConvertWizard&) = delete;

  TConvertTypeOptions* ConvertTypeOptions = nullptr; // the session's, not owned
  std::unique_ptr<TConvertSession> Session;
  TConvertSessionObjectFactory* SessionObjectFactory = nullptr; // not owned
  std::vector<std::string> StepNames;
  std::vector<std::unique_ptr<TWizardDlg>> Pages;
  // The window the pages are centred on (the main window); none: the screen.
  QPointer<QWidget> Owner;
  bool FromSession = false;

  // Shows the first page and waits until the wizard has closed.
  void Run();
  // Loads the session file, then shows the first page filled from it and waits.
  void OpenSessionFile(const std::string& fileName);
  // The same without waiting (the caller runs the event loop; Finished tells when it is over).
  void Start();
  void StartFromSessionFile(const std::string& fileName);
  bool Finished() const { return Finished_; }

  void GoNext(TWizardDlg* page);
  void GoBack(TWizardDlg* page);
  // Closes every page but Sender; re-entry returns at once.
  void ClosePages(TWizardDlg* sender);

protected:
  // Builds the step names and the pages; called by Init, in this order.
  virtual void FillStepNames() = 0;
  virtual void CreatePages() = 0;
  // Runs FillStepNames, CreatePages and wires the pages; the subclasses' constructors call it.
  void Init();
  void AddPage(TWizardDlg* page);
  std::unique_ptr<TConvertTypeOptions> PendingOptions;

private:
  void Wait();
  // What a page entered forward gets: the session's options, cast once when the pages are made.
  TPageEntry EntryFor(bool firstPage) const;
  TPageEntry Handles;
  // Gives every page the same size and centres them on Owner.
  void PlacePages();
  bool IsPage(const QWidget* w) const;
  int IndexOf(TWizardDlg* page) const;
  bool Closing = false;
  bool Finished_ = false;
  QEventLoop* Loop = nullptr;
};

class T1To1Wizard : public TConvertWizard {
public:
  explicit T1To1Wizard(std::unique_ptr<TConvertTypeOptions> options);
  TWizardDlg* OpenUrlPage = nullptr; // only for a source from a URL
  TWizardDlg* OpenSourcePage = nullptr;
  TWizardDlg* SetTargetPage = nullptr;
  TWizardDlg* SummaryPage = nullptr;
  TWizardDlg* OutputPage = nullptr;

protected:
  void FillStepNames() override;
  void CreatePages() override;
  bool IsUrl() const;
};

// What the two wizards of a set of sources share: the set page first (no way back from it), then
// the source-configuration page when the items are files, and the summary and run pages last.
class TNItemWizard : public TConvertWizard {
public:
  bool IsFileSource = false;
  TWizardDlg* OpenSourceSetPage = nullptr;
  TWizardDlg* OpenSourcePage = nullptr; // only for a file source
  TWizardDlg* SummaryPage = nullptr;
  TWizardDlg* OutputPage = nullptr;

protected:
  using TConvertWizard::TConvertWizard;
  // The step names and pages between the source pages and the summary.
  virtual std::vector<std::string> TargetStepNames() const = 0;
  virtual void CreateTargetPages() = 0;
  void FillStepNames() override;
  void CreatePages() override;
};

class TNTo1Wizard : public TNItemWizard {
public:
  explicit TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> options);
  TWizardDlg* SetTargetPage = nullptr;

protected:
  std::vector<std::string> TargetStepNames() const override { return {"Set Target"}; }
  void CreateTargetPages() override;
};

class TNToNWizard : public TNItemWizard {
public:
  explicit TNToNWizard(std::unique_ptr<TConvertTypeOptions> options);
  TWizardDlg* SetTargetSetPage = nullptr;
  TWizardDlg* ItemMapPage = nullptr;

protected:
  std::vector<std::string> TargetStepNames() const override { return {"Set Target Set", "Map Items"}; }
  void CreateTargetPages() override;
};

// How the main window starts every wizard.
class TConvertWizardFactory {
public:
  // A 1-to-1, N-to-1 or N-to-N wizard by whether the source and destination kinds name sets;
  // raises "NewWizard Error" for any other shape.
  static std::unique_ptr<TConvertWizard> NewWizard(std::unique_ptr<TConvertTypeOptions> options);
  static void RunWizard(std::unique_ptr<TConvertTypeOptions> options, QWidget* mainForm);
  static void RunWizardByType(const std::string& convertType, QWidget* mainForm);
  static void OpenSessionWizard(const std::string& fileName, std::unique_ptr<TConvertTypeOptions> options,
                                QWidget* mainForm);
  static void OpenSessionByType(const std::string& fileName, const std::string& convertType,
                                QWidget* mainForm);
  // Makes the main window's import commands open the wizards.
  static void InstallMainFormHooks();
};
