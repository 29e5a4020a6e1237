#pragma once
// Field editors: one field of the current record of a query result in its own window, "Field
// Data Editor", where the value is read, changed, loaded from or saved to a file, and where the
// user steps to the previous or next record. TStringEditor shows text, numbers and long text in
// a text view; TDateEditor shows dates and times in a date-time box, where Return keeps the date
// typed and closes the window (NULL only by its own button).
//
// The roles: TFieldEditor (the editor object: data link, window, view selector), the window
// TFieldEditForm / TCommonFieldEditForm, the view selectors that make the view pages for one
// kind of field, and the views TDBViewForm, TMemoDBViewForm and TDateDBViewForm.
#include "ui/QueryRowModel.h"

#include <QDialog>
#include <QObject>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QDateTimeEdit;
class QFont;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;

// The field of the current record that an editor shows: a result model, a row and a field name.
// Edit, SetValue and Post follow a data set's field: a changed value waits in the link until it
// is posted (handed to the model, which keeps it as a change of the row until the SQL window
// writes it to the table) or cancelled.
class TFieldDataLink {
public:
  TQueryRowModel* DataSource = nullptr;
  std::string FieldName;
  bool ReadOnly = false;
  int Row = 0; // the current record

  int Column() const;          // -1 when the field is not in the result
  const TField* Field() const; // null when the field is not in the result
  bool Active() const { return DataSource && Column() >= 0 && Row >= 0 && Row < DataSource->RowCount(); }
  TQueryRowModel::TCell Value() const; // the pending value while editing, else the stored one
  bool Editing() const { return FEditing; }
  // Puts the link in edit state; false (and a message) when it is read-only.
  bool Edit();
  void SetValue(TQueryRowModel::TCell value);
  // Writes the pending value; false when it was refused (the edit state stays).
  bool Post();
  void Cancel();
  bool AtBeginning() const { return Row <= 0; }
  bool AtEnd() const;
  // Moves to the previous (-1) or next (+1) record, reading the next block of rows when needed.
  bool MoveBy(int delta);

private:
  bool FEditing = false;
  TQueryRowModel::TCell FPending;
};

class TDBViewForm;

// Makes the view pages of one kind of field and says which one is current.
class TDBViewFormSelector {
public:
  explicit TDBViewFormSelector(TFieldDataLink* link) : DataLink(link) {}
  virtual ~TDBViewFormSelector() = default;
  TDBViewFormSelector(const TDBViewFormSelector&) = delete;
  TDBViewFormSelector& operator=(const TDBViewFormSelector&) = delete;

  virtual int ViewKind() const { return 0; }
  virtual void CreateViews() = 0;
  // Runs each time the window binds the views.
  virtual void BeforeBind() {}
  // When the current view reports changes, applies them to the link.
  virtual void ApplyPending();

  void SetPageControl(QTabWidget* pages) { PageControl = pages; }
  TDBViewForm* CurrentView() const;
  const std::vector<std::pair<QString, TDBViewForm*>>& Views() const { return FViews; }

protected:
  void AddView(TDBViewForm* view);
  QTabWidget* PageControl = nullptr;
  TFieldDataLink* DataLink;

private:
  std::vector<std::pair<QString, TDBViewForm*>> FViews; // the views belong to their pages
};

class TStringDBViewFormSelector : public TDBViewFormSelector {
public:
  using TDBViewFormSelector::TDBViewFormSelector;
  void CreateViews() override;
};

class TDateDBViewFormSelector : public TDBViewFormSelector {
public:
  using TDBViewFormSelector::TDBViewFormSelector;
  void CreateViews() override;
};

// A view: a borderless page that shows the field.
class TDBViewForm : public QWidget {
  Q_OBJECT
public:
  explicit TDBViewForm(QWidget* parent = nullptr);

  virtual QString Caption() const = 0;
  // The file dialog filter of Load and Save (Qt syntax).
  virtual std::string GetFileFilter() const { return "All (*.*)"; }
  virtual bool IsModified() const { return Modified; }
  virtual void ApplyChanges() {}
  virtual void SetDataLink(TFieldDataLink* link) { DataLink = link; }
  virtual void ClearDataLink() {}
  virtual void SaveToFile();
  virtual void LoadFromFile();
  virtual void ChooseFont() {}

  // The view's search commands (none in the base).
  QAction* SearchFind = nullptr;
  QAction* SearchFindNext = nullptr;
  QAction* SearchReplace = nullptr;

protected:
  // The bytes the field holds (a NULL field gives none).
  std::string FieldBytes() const;
  TFieldDataLink* DataLink = nullptr;
  bool Modified = false;
};

class TMemoDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TMemoDBViewForm(QWidget* parent = nullptr);
  QString Caption() const override { return tr("Text"); }
  std::string GetFileFilter() const override { return "Text file (*.txt);;All (*.*)"; }
  bool IsModified() const override;
  void ApplyChanges() override;
  void SetDataLink(TFieldDataLink* link) override;
  void ClearDataLink() override;
  void SaveToFile() override;
  void LoadFromFile() override;
  void ChooseFont() override;

  QPlainTextEdit* DBMemo;

private:
  void Find(bool again);
  void Replace();
  bool FLoading = false;
  QString FLastFind;
};

class TDateDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TDateDBViewForm(QWidget* parent = nullptr);
  QString Caption() const override { return tr("DateTime"); }
  std::string GetFileFilter() const override { return "Text file (*.txt);;All (*.*)"; }
  bool IsModified() const override;
  void SetDataLink(TFieldDataLink* link) override;
  void ClearDataLink() override;
  void SaveToFile() override;
  void LoadFromFile() override;

  QDateTimeEdit* DateTimePicker;
  QPushButton* btnNull;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void DateTimePickerChange();
  bool FLoading = false;
};

// The editing window.
class TFieldEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TFieldEditForm(QWidget* parent = nullptr);
  virtual void SetDataLink(TFieldDataLink* link) { DataLink = link; }
  void SetViewSelector(TDBViewFormSelector* selector);

  QTabWidget* pgcData;
  QAction* actFind;
  QAction* actFindNext;
  QAction* actReplace;
  QAction* actPrior;
  QAction* actNext;
  int RecordNumber = 0; // of the current record, from 1

  // Asks "Save Changes?" when the link is editing; posts on Yes, cancels on No.
  void AskSaveChanges();

protected:
  void BindViews();
  void EnableActions();
  void MoveBy(int delta);
  TFieldDataLink* DataLink = nullptr;
  TDBViewFormSelector* ViewSelector = nullptr;
};

class TCommonFieldEditForm : public TFieldEditForm {
  Q_OBJECT
public:
  explicit TCommonFieldEditForm(QWidget* parent = nullptr);
  void SetDataLink(TFieldDataLink* link) override;

  QAction* acLoad;
  QAction* acSave;
  QToolBar* ToolBar;
  QStatusBar* StatusBar;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
};

// The non-visual editor.
class TFieldEditor : public QObject {
  Q_OBJECT
public:
  explicit TFieldEditor(QWidget* owner);
  ~TFieldEditor() override;

  const std::string& FieldName() const { return DataLink.FieldName; }
  void SetFieldName(const std::string& name) { DataLink.FieldName = name; }
  TQueryRowModel* DataSource() const { return DataLink.DataSource; }
  void SetDataSource(TQueryRowModel* source);
  bool ReadOnly() const { return DataLink.ReadOnly; }
  void SetReadOnly(bool readOnly) { DataLink.ReadOnly = readOnly; }
  int Row() const { return DataLink.Row; }
  void SetRow(int row) { DataLink.Row = row; }

  // Runs the editing window; false when there is no data source.
  bool Edit();

  TFieldDataLink DataLink;
  TFieldEditForm* EditForm = nullptr;
  std::unique_ptr<TDBViewFormSelector> ViewSelector;

protected:
  // Builds the window and the selector (subclasses choose the kinds).
  void Init();
  virtual TFieldEditForm* CreateEditForm() = 0;
  virtual std::unique_ptr<TDBViewFormSelector> CreateViewSelector() = 0;
  QWidget* Owner;
};

class TStringEditor : public TFieldEditor {
  Q_OBJECT
public:
  explicit TStringEditor(QWidget* owner);

protected:
  TFieldEditForm* CreateEditForm() override;
  std::unique_ptr<TDBViewFormSelector> CreateViewSelector() override;
};

class TDateEditor : public TFieldEditor {
  Q_OBJECT
public:
  explicit TDateEditor(QWidget* owner);

protected:
  TFieldEditForm* CreateEditForm() override;
  std::unique_ptr<TDBViewFormSelector> CreateViewSelector() override;
};

// The text view's font as kept in conf.ini ("App", "Font"): character set, name in double
// quotes, size in points, styles and colour, as in 0, "Courier New", 12, [Bold|Italic], [clBlack].
std::string FontSettingText(const QFont& font, unsigned colorBgr);
// Reads such a text into Font and ColorBgr (0x00BBGGRR); false when it does not follow the form.
bool ReadFontSetting(const std::string& text, QFont& font, unsigned& colorBgr);
