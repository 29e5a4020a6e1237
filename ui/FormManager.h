#pragma once
// The main window's child windows live as closable tabs of one tab widget (the windows of a
// multiple-document frame become tabs here). TMDIFormManager keeps them there through a
// TMDIPager, which owns the tabs' popup menu ("Close", "Rename"); TConvertFormManager adds the
// log viewer.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class TTabRenameDlg;

class TFormManager {
public:
  virtual ~TFormManager() = default;
  virtual void ActivatePage(int index) = 0;
  virtual int GetPageCount() = 0;
  // Closes every tab, the last first, and with it the window inside.
  virtual void CloseAll() = 0;
  // True when every tab may close (each SQL window asks about text that was edited and not
  // saved); false when the user kept one.
  virtual bool ConfirmCloseAll() { return true; }
};

class TMDIPager : public QObject {
  Q_OBJECT
public:
  TMDIPager(QWidget* ownerForm, QTabWidget* pageControl);
  ~TMDIPager() override;

  QWidget* OwnerForm;      // not owned
  QTabWidget* PageControl; // not owned
  QMenu* TabPopup;         // owned by OwnerForm
  QAction* CloseItem;
  QAction* RenameItem;
  std::unique_ptr<TTabRenameDlg> RenameDialog;
  int PopupTabIndex = -1;

  // Opens a window made by Make in a new tab captioned Caption (trimmed) and makes it the current
  // tab. Make gets the tab's parent widget. When the window cannot be made, the error box is
  // shown and null is returned; the caller must not go on.
  QWidget* AddForm(const std::function<QWidget*(QWidget* parent)>& make, const std::string& caption);
  // Closes the tab at Index when its window agrees to close (it refuses while its work runs);
  // true when it is gone. An index outside the tabs does nothing.
  bool CloseTab(int index);
  // Asks for a new caption of the tab at Index (the rename dialog).
  void RenameTab(int index);
  // What the context menu does at a position of the page control: the tab there becomes the
  // popup's tab and the current one; -1 over no tab.
  int PrepareTabPopup(const QPoint& pos);

private:
  void ShowTabPopup(const QPoint& pos);
  int NextTabNumber = 0;
};

class TMDIFormManager : public TFormManager {
public:
  TMDIFormManager(QWidget* mainForm, QTabWidget* pageControl);
  ~TMDIFormManager() override;
  void ActivatePage(int index) override;
  int GetPageCount() override;
  void CloseAll() override;
  bool ConfirmCloseAll() override;
  TMDIPager* Pager() const { return Pager_.get(); }

protected:
  QWidget* MainForm;
  QTabWidget* PageControl;
  std::unique_ptr<TMDIPager> Pager_;
};

class TConvertFormManager : public TMDIFormManager {
public:
  using TMDIFormManager::TMDIFormManager;
  // The debug log in the log viewer, modally.
  void ShowLog();
};
