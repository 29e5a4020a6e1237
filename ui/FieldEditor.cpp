/*
 * Shows and edits one field of a query result row in a modal window and carries the changed value
 * back to the result model, and keeps the text view's font as a settings string.
 * TFieldEditor::Init builds a view selector and a window and hands both the editor's
 * TFieldDataLink. Edit runs the window, and each showing rebinds the current view to the link.
 * Views read the link's Value and write through Edit and SetValue, so a change waits in the link
 * as a pending cell. When the window closes or moves to another row, the pending value is either
 * posted to the model with setData or cancelled.
 */
#include "ui/FieldEditor.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Values of dates and times as the server writes and reads them.
const char* DateFormatOf(TFieldType type) {
  // Both parsing and writing back use this format (SetDataLink sets it as the display format and
  // DateTimePickerChange writes with the display format), so a date field is read and written as
  // "yyyy-MM-dd". Field types other than date and time get the full date-time form.
  switch (type) {
  case ftDate:
    return "yyyy-MM-dd";
  case ftTime:
    return "HH:mm:ss";
  default:
    return "yyyy-MM-dd HH:mm:ss";
  }
}

// The date box: a date-time box whose typing reads a date as people type it. Qt's box moves to the
// next part by itself once a part is full, and then takes a "-" or ":" typed next as one more step,
// so "2024-02-29" would become 2024-01-02; here such a separator is the step already made. A box
// that shows NULL starts from today's date when a digit is typed, the first digit after a click or
// after selecting everything replaces the part it lands in, and the digits go in as they come.
class TDateBox : public QDateTimeEdit {
public:
  using QDateTimeEdit::QDateTimeEdit;

protected:
  // Plain means no Ctrl, Alt or Meta, while Shift is allowed. Every printable key that is not a
  // digit counts as a separator, not only "-" and ":".
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const bool digit = plain && text.size() == 1 && text[0].isDigit();
    const bool separator = plain && text.size() == 1 && text[0].isPrint() && !text[0].isDigit();
    // Example: typing "2024" fills the year and Qt moves to the month by itself, so FAdvanced is
    // set. The "-" typed next is swallowed here instead of moving on past the month.
    if (separator && FAdvanced) {
      FAdvanced = false;
      FTyping = false;
      event->accept();
      return;
    }
    // Keys with modifiers, other non-digits and any key in a read-only box go to Qt unchanged and
    // end the typing run, so the next digit starts from a fresh selection.
    if (!digit || isReadOnly()) {
      FAdvanced = false;
      FTyping = false;
      QDateTimeEdit::keyPressEvent(event);
      return;
    }
    QLineEdit* edit = lineEdit();
    // A click elsewhere since the last digit starts anew.
    const bool continuing = FTyping && edit->cursorPosition() == FCursorAfter;
    // The box shows NULL when its value equals the minimum. Typing "2" there first sets today's
    // date at 00:00 and selects the first part, so the digit starts a year instead of editing the
    // sentinel.
    if (!specialValueText().isEmpty() && dateTime() == minimumDateTime()) {
      setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
      setSelectedSection(sectionAt(0));
    } else if (edit->hasSelectedText() && edit->selectedText() == edit->text()) {
      setSelectedSection(sectionAt(0));
    } else if (!continuing && !edit->hasSelectedText()) {
      setSelectedSection(currentSection());
    }
    const Section before = currentSection();
    QDateTimeEdit::keyPressEvent(event);
    // A change of section means the digit completed its part. Example: the second digit of "02"
    // fills the month and Qt moves to the day, so a following "-" is then swallowed.
    FAdvanced = currentSection() != before;
    FTyping = true;
    FCursorAfter = edit->cursorPosition();
  }
  void focusInEvent(QFocusEvent* event) override {
    // Tabbing or clicking into the box ends any run, so the first digit afterwards follows the
    // new-run rules above.
    FTyping = FAdvanced = false;
    QDateTimeEdit::focusInEvent(event);
  }

private:
  bool FTyping = false;   // digits go into the part that the first one selected
  bool FAdvanced = false; // the last digit filled its part and the box moved on
  int FCursorAfter = -1;  // where the last digit left the cursor
};

QString FromCell(const TQueryRowModel::TCell& v) {
  // A missing cell (NULL) gives a null QString. The cell's bytes are read as UTF-8.
  return v ? QString::fromUtf8(v->data(), static_cast<qsizetype>(v->size())) : QString();
}

// Starts the dialog in the last folder used and returns ChoosePath's result. Callers treat false
// as nothing chosen and stop.
bool ChooseFile(TFileDialogKind kind, const std::string& filter, std::string& path) {
  TFileDialogRequest request;
  request.Kind = kind;
  request.Filter = filter;
  request.InitialPath = GetLastOpenFolder();
  return Prompter().ChoosePath(request, path);
}

struct TColorName {
  const char* Name;
  unsigned Bgr;
};
// Used in both directions. FontSettingText writes the first name whose value matches, so the three
// names that share 0x000000 are written as clBlack. ReadFontSetting accepts any of the names,
// ignoring case.
constexpr TColorName kColorNames[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080},     {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080},     {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},        {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clDefault", 0x000000}, {"clWindowText", 0x000000},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Data link

int TFieldDataLink::Column() const {
  // Searches by exact name and takes the first field that matches. Gives -1 without a source, so
  // every caller that indexes with the result checks it or goes through Active.
  if (!DataSource) return -1;
  const auto& fields = DataSource->Fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].FieldName == FieldName) return static_cast<int>(i);
  return -1;
}

const TField* TFieldDataLink::Field() const {
  const int c = Column();
  return c < 0 ? nullptr : &DataSource->Fields()[c];
}

TQueryRowModel::TCell TFieldDataLink::Value() const {
  // While editing, the pending cell wins even when it is NULL. Outside editing, an inactive link
  // also gives nullopt, so views show a missing row the same way as NULL.
  if (FEditing) return FPending;
  if (!Active()) return std::nullopt;
  return DataSource->Cell(Row, Column());
}

// Repeated calls are harmless. The first call copies the stored cell into FPending, so Value does
// not change until SetValue. A refusal is reported to the user here, and callers only stop.
bool TFieldDataLink::Edit() {
  if (FEditing) return true;
  if (ReadOnly || !Active()) {
    ShowMessage("Dataset is read-only.", TPromptKind::Error);
    return false;
  }
  FPending = DataSource->Cell(Row, Column());
  FEditing = true;
  return true;
}

void TFieldDataLink::SetValue(TQueryRowModel::TCell value) {
  // When the link refuses to edit, the value is dropped and the message from Edit is all the
  // caller gets.
  if (!FEditing && !Edit()) return;
  FPending = std::move(value);
}

// A NULL pending cell becomes an invalid QVariant and any other cell becomes text. When setData
// refuses, the edit state and pending value remain, so the caller decides whether to cancel, as
// AskSaveChanges does.
bool TFieldDataLink::Post() {
  if (!FEditing) return true;
  const QModelIndex index = DataSource->index(Row, Column());
  const QVariant v = FPending ? QVariant(FromCell(FPending)) : QVariant();
  if (!DataSource->setData(index, v)) return false;
  FEditing = false;
  FPending.reset();
  return true;
}

void TFieldDataLink::Cancel() {
  FEditing = false;
  FPending.reset();
}

bool TFieldDataLink::AtEnd() const {
  if (!DataSource) return true;
  // Example: with 50 rows loaded, Row 49 is the end only when the model cannot fetch more;
  // otherwise Next stays enabled. An empty model with nothing to fetch counts as the end at Row 0.
  return Row >= DataSource->RowCount() - 1 && !DataSource->canFetchMore();
}

// Fetches blocks until the target row is loaded or nothing more can be fetched. A failed move
// changes nothing. A successful one drops any pending edit, so callers post first
// (TFieldEditForm::MoveBy asks). Example: Row 49, delta +1, 50 rows loaded: fetchMore runs until
// row 50 exists.
bool TFieldDataLink::MoveBy(int delta) {
  if (!DataSource) return false;
  const int target = Row + delta;
  if (target < 0) return false;
  while (target >= DataSource->RowCount() && DataSource->canFetchMore())
    DataSource->fetchMore();
  if (target >= DataSource->RowCount()) return false;
  Cancel();
  Row = target;
  return true;
}

// ---------------------------------------------------------------------------------------------
// View selectors

void TDBViewFormSelector::ApplyPending() {
  // Views that report no changes are left as they are, so nothing is written to the link.
  if (TDBViewForm* v = CurrentView(); v && v->IsModified()) v->ApplyChanges();
}

TDBViewForm* TDBViewFormSelector::CurrentView() const {
  if (!PageControl) return nullptr;
  const int i = PageControl->currentIndex();
  // Tab index and FViews index agree because AddView appends to both in the same order.
  if (i < 0 || i >= static_cast<int>(FViews.size())) return nullptr;
  return FViews[i].second;
}

// Needs PageControl set before it runs; SetViewSelector sets it before calling CreateViews. The
// view is placed in a zero-margin sheet owned by the tab widget, and FViews keeps only a raw
// pointer and the caption.
void TDBViewFormSelector::AddView(TDBViewForm* view) {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  view->setParent(sheet);
  layout->addWidget(view);
  view->setVisible(true);
  PageControl->addTab(sheet, view->Caption());
  FViews.push_back({view->Caption(), view});
}

void TStringDBViewFormSelector::CreateViews() {
  AddView(new TMemoDBViewForm);
  PageControl->setCurrentIndex(0);
}

void TDateDBViewFormSelector::CreateViews() {
  AddView(new TDateDBViewForm);
  PageControl->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------------
// Views

TDBViewForm::TDBViewForm(QWidget* parent) : QWidget(parent) {}

// No link and a NULL field both give an empty string. The value comes through Value, so a pending
// edit is what gets saved.
std::string TDBViewForm::FieldBytes() const {
  if (!DataLink) return {};
  return DataLink->Value().value_or(std::string());
}

void TDBViewForm::SaveToFile() {
  std::string path;
  if (!ChooseFile(TFileDialogKind::Save, GetFileFilter(), path)) return;
  platform::rtl::WriteFileAtomic(path, FieldBytes());
  ShowMessage("File " + path + " saved.");
}

// The file is read before the link is checked, so a read-only link refuses only after a file was
// chosen. SetDataLink then reloads the view from the new pending value.
void TDBViewForm::LoadFromFile() {
  std::string path;
  if (!ChooseFile(TFileDialogKind::Open, GetFileFilter(), path)) return;
  const std::string bytes = platform::rtl::ReadFileText(path);
  if (!DataLink || !DataLink->Edit()) return;
  DataLink->SetValue(bytes);
  SetDataLink(DataLink);
}

TMemoDBViewForm::TMemoDBViewForm(QWidget* parent) : TDBViewForm(parent) {
  setWindowFlags(Qt::Widget);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  DBMemo = new QPlainTextEdit(this);
  DBMemo->setObjectName("DBMemo");
  DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  DBMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(DBMemo);
  // FLoading marks text set by code, so loading a record does not put the link into edit state.
  connect(DBMemo, &QPlainTextEdit::textChanged, this, [this] {
    // Typing puts the record in edit state, as a data-aware memo does.
    if (!FLoading && DataLink && !DataLink->Editing() && !DBMemo->isReadOnly()) DataLink->Edit();
  });

  SearchFind = new QAction(tr("&Find..."), this);
  SearchFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  SearchFindNext = new QAction(tr("Find &Next"), this);
  SearchFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  SearchReplace = new QAction(tr("&Replace"), this);
  connect(SearchFind, &QAction::triggered, this, [this] { Find(false); });
  connect(SearchFindNext, &QAction::triggered, this, [this] { Find(true); });
  connect(SearchReplace, &QAction::triggered, this, [this] { Replace(); });

  // The font kept in the settings; a setting that does not follow the form is left aside.
  const std::string setting = ReadAppSetting("Font");
  if (!setting.empty()) {
    QFont font = DBMemo->font();
    unsigned color = 0;
    // When the setting does not parse, the memo keeps its current font and text colour.
    if (ReadFontSetting(setting, font, color)) {
      DBMemo->setFont(font);
      QPalette p = DBMemo->palette();
      // The colour is stored with red in the low byte: 0x0000FF gives QColor(255, 0, 0) and
      // 0x123456 gives QColor(0x56, 0x34, 0x12).
      p.setColor(QPalette::Text, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
      DBMemo->setPalette(p);
    } else {
      TLog::GetGlobalLogger()->Log(llWarn,
                                   "TMemoDBViewForm: the \"Font\" setting in conf.ini is not understood (" +
                                       setting + "); the default font is used.");
    }
  }
}

bool TMemoDBViewForm::IsModified() const {
  // Both conditions are needed. Typing in a memo whose link refused to edit marks the document
  // modified but does not count as a change to apply.
  return DBMemo->document()->isModified() && DataLink && DataLink->Editing();
}

void TMemoDBViewForm::ApplyChanges() {
  // The whole text is converted to UTF-8. An empty memo becomes an empty string, never NULL.
  if (DataLink) DataLink->SetValue(DBMemo->toPlainText().toStdString());
}

// The placeholder shows NULL only when a link exists and its value is NULL. Resetting the modified
// flag means IsModified stays false until the user types.
void TMemoDBViewForm::SetDataLink(TFieldDataLink* link) {
  DataLink = link;
  FLoading = true;
  const TQueryRowModel::TCell v = link ? link->Value() : std::nullopt;
  DBMemo->setPlainText(FromCell(v));
  DBMemo->setPlaceholderText(link && !v ? QStringLiteral("NULL") : QString());
  DBMemo->document()->setModified(false);
  DBMemo->setReadOnly(!link || link->ReadOnly);
  FLoading = false;
}

void TMemoDBViewForm::ClearDataLink() {
  // Clearing under FLoading keeps the textChanged handler from starting an edit on a link that is
  // being unbound.
  FLoading = true;
  DBMemo->clear();
  FLoading = false;
  DataLink = nullptr;
}

// Saves the text as shown, including typing not yet applied to the link, unlike the base version,
// which saves the link's value.
void TMemoDBViewForm::SaveToFile() {
  std::string path;
  if (!ChooseFile(TFileDialogKind::Save, GetFileFilter(), path)) return;
  platform::rtl::WriteFileAtomic(path, DBMemo->toPlainText().toStdString());
  ShowMessage("File " + path + " saved.");
}

// The text goes to the link and the memo at once. Marking the document modified makes a later
// ApplyPending write the same text again, which leaves the value unchanged.
void TMemoDBViewForm::LoadFromFile() {
  std::string path;
  if (!ChooseFile(TFileDialogKind::Open, GetFileFilter(), path)) return;
  const std::string text = platform::rtl::ReadFileText(path);
  if (!DataLink || !DataLink->Edit()) return;
  DataLink->SetValue(text);
  FLoading = true;
  DBMemo->setPlainText(QString::fromStdString(text));
  DBMemo->document()->setModified(true);
  FLoading = false;
}

// Only the font is chosen here. The setting is written with the memo's current text colour, packed
// with red in the low byte.
void TMemoDBViewForm::ChooseFont() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, DBMemo->font(), this);
  if (!ok) return;
  DBMemo->setFont(font);
  const QColor c = DBMemo->palette().color(QPalette::Text);
  WriteAppSetting(
      "Font", FontSettingText(font, static_cast<unsigned>(c.red() | (c.green() << 8) | (c.blue() << 16))));
}

void TMemoDBViewForm::Find(bool again) {
  // Prompts on Find, or on Find Next before anything was searched. An empty or cancelled input
  // searches nothing, and the previous search text is kept.
  if (!again || FLastFind.isEmpty()) {
    std::string text = FLastFind.toStdString();
    if (!Prompter().InputText("Find", "Text to find:", text) || text.empty()) return;
    FLastFind = QString::fromStdString(text);
  }
  // Searches forward from the cursor and is case-sensitive by default. When it fails, the search
  // runs once more from the top.
  if (DBMemo->find(FLastFind)) return;
  // From the top once more before giving up.
  QTextCursor c = DBMemo->textCursor();
  c.movePosition(QTextCursor::Start);
  DBMemo->setTextCursor(c);
  if (!DBMemo->find(FLastFind)) ShowMessage("Search string \"" + FLastFind.toStdString() + "\" not found");
}

void TMemoDBViewForm::Replace() {
  // Replacing changes the record: a read-only one refuses.
  if (!DataLink || !DataLink->Edit()) return;
  std::string what = FLastFind.toStdString();
  if (!Prompter().InputText("Replace", "Text to find:", what) || what.empty()) return;
  std::string with;
  if (!Prompter().InputText("Replace", "Replace with:", with)) return;
  FLastFind = QString::fromStdString(what);
  QString text = DBMemo->toPlainText();
  // Every occurrence is replaced, case-sensitively. The link is already editing, so the
  // textChanged handler does nothing, and the modified flag lets ApplyPending carry the text over.
  text.replace(FLastFind, QString::fromStdString(with));
  DBMemo->setPlainText(text);
  DBMemo->document()->setModified(true);
}

TDateDBViewForm::TDateDBViewForm(QWidget* parent) : TDBViewForm(parent) {
  auto* layout = new QVBoxLayout(this);
  DateTimePicker = new TDateBox(this);
  DateTimePicker->setObjectName("DateTimePicker");
  DateTimePicker->setCalendarPopup(true);
  DateTimePicker->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
  // The smallest value stands for an empty date.
  DateTimePicker->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
  DateTimePicker->setSpecialValueText("NULL");
  DateTimePicker->setMinimumWidth(240);
  auto* row = new QHBoxLayout;
  row->addWidget(DateTimePicker);
  // An empty date: the picker's special value.
  btnNull = new QPushButton(tr("Set NULL"), this);
  btnNull->setObjectName("btnNull");
  // Never the window's default button: Return in the date box keeps the date typed (keyPressEvent).
  btnNull->setAutoDefault(false);
  // Setting the minimum fires dateTimeChanged, and DateTimePickerChange then stores a NULL cell.
  connect(btnNull, &QPushButton::clicked, this,
          [this] { DateTimePicker->setDateTime(DateTimePicker->minimumDateTime()); });
  row->addWidget(btnNull);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  connect(DateTimePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { DateTimePickerChange(); });
}

void TDateDBViewForm::keyPressEvent(QKeyEvent* event) {
  // The date box has read what was typed and hands Return on: it closes the window as OK would,
  // and the editor then asks whether to save the date.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && focusWidget() == DateTimePicker &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // Outside a dialog, Return falls through to the base handling.
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
      dialog->accept();
      return;
    }
  }
  TDBViewForm::keyPressEvent(event);
}

bool TDateDBViewForm::IsModified() const {
  // The picker writes through on every change (DateTimePickerChange), so ApplyChanges has nothing
  // to do, and editing alone marks the view as changed.
  return DataLink && DataLink->Editing();
}

void TDateDBViewForm::SetDataLink(TFieldDataLink* link) {
  DataLink = link;
  FLoading = true;
  const TField* field = link ? link->Field() : nullptr;
  const QString format = field ? DateFormatOf(field->DataType) : "yyyy-MM-dd HH:mm:ss";
  // The format is set before the value so the box shows and parses the field's own parts.
  DateTimePicker->setDisplayFormat(format);
  const TQueryRowModel::TCell v = link ? link->Value() : std::nullopt;
  QDateTime value;
  if (v) {
    // A time is parsed from its first 8 characters and placed on 2000-01-01. Other types use only
    // as many characters as the format has. Example: "2024-02-29 13:05:00.123" with the full
    // format is read as its first 19 characters.
    if (field && field->DataType == ftTime)
      value = QDateTime(QDate(2000, 1, 1), QTime::fromString(FromCell(v).left(8), "HH:mm:ss"));
    else
      value = QDateTime::fromString(FromCell(v).left(format.size()), format);
  }
  // An unreadable or NULL value shows as NULL. FLoading keeps this setDateTime from starting an
  // edit.
  DateTimePicker->setDateTime(value.isValid() ? value : DateTimePicker->minimumDateTime());
  DateTimePicker->setReadOnly(!link || link->ReadOnly);
  btnNull->setEnabled(link && !link->ReadOnly);
  // The date is typed at once, without a click into the box first.
  if (link && !link->ReadOnly) DateTimePicker->setFocus();
  FLoading = false;
}

void TDateDBViewForm::ClearDataLink() {
  // Only the pointer is dropped. The picker keeps showing the last value until the next
  // SetDataLink.
  DataLink = nullptr;
}

// Changes made by code, with no link, or in a read-only box are ignored. Example: for a date
// field, picking 29 February 2024 stores "2024-02-29". Picking the minimum stores NULL.
void TDateDBViewForm::DateTimePickerChange() {
  if (FLoading || !DataLink || DateTimePicker->isReadOnly()) return;
  if (!DataLink->Edit()) return;
  if (DateTimePicker->dateTime() == DateTimePicker->minimumDateTime())
    DataLink->SetValue(std::nullopt);
  else
    DataLink->SetValue(DateTimePicker->dateTime().toString(DateTimePicker->displayFormat()).toStdString());
}

void TDateDBViewForm::SaveToFile() {
  std::string path;
  if (!ChooseFile(TFileDialogKind::Save, GetFileFilter(), path)) return;
  platform::rtl::WriteFileAtomic(path, FieldBytes());
  ShowMessage("File " + path + " saved.");
}

void TDateDBViewForm::LoadFromFile() {
  std::string path;
  if (!ChooseFile(TFileDialogKind::Open, GetFileFilter(), path)) return;
  // Trimming drops surrounding whitespace such as a final newline. The text is stored as it
  // stands. When it does not parse in the field's format, the picker shows NULL while the link
  // keeps the loaded text.
  const std::string text = platform::rtl::Trim(platform::rtl::ReadFileText(path));
  if (!DataLink || !DataLink->Edit()) return;
  DataLink->SetValue(text);
  TFieldDataLink* link = DataLink;
  SetDataLink(link);
}

// ---------------------------------------------------------------------------------------------
// Windows

TFieldEditForm::TFieldEditForm(QWidget* parent) : QDialog(parent) {
  pgcData = new QTabWidget(this);
  pgcData->setObjectName("pgcData");
  actFind = new QAction(tr("Find"), this);
  actFindNext = new QAction(tr("Find Next"), this);
  actReplace = new QAction(tr("Replace"), this);
  actPrior = new QAction(tr("Prior"), this);
  actPrior->setObjectName("actPrior");
  actNext = new QAction(tr("Next"), this);
  actNext->setObjectName("actNext");
  // The actions stay disabled until BindViews and EnableActions find a view and a record.
  for (QAction* a : {actFind, actFindNext, actReplace, actPrior, actNext})
    a->setEnabled(false);
  // Takes a pointer to one of the view's action members and triggers that action on the current
  // view, so the window's Find and Replace act on whichever view is shown.
  auto forward = [this](QAction* TDBViewForm::*which) {
    return [this, which] {
      if (TDBViewForm* v = ViewSelector ? ViewSelector->CurrentView() : nullptr; v && v->*which)
        (v->*which)->trigger();
    };
  };
  connect(actFind, &QAction::triggered, this, forward(&TDBViewForm::SearchFind));
  connect(actFindNext, &QAction::triggered, this, forward(&TDBViewForm::SearchFindNext));
  connect(actReplace, &QAction::triggered, this, forward(&TDBViewForm::SearchReplace));
  connect(actPrior, &QAction::triggered, this, [this] { MoveBy(-1); });
  connect(actNext, &QAction::triggered, this, [this] { MoveBy(+1); });
  // Leaving a page applies what it holds; the new page takes the field.
  connect(pgcData, &QTabWidget::currentChanged, this, [this] {
    if (ViewSelector && DataLink)
      if (TDBViewForm* v = ViewSelector->CurrentView()) v->SetDataLink(DataLink);
  });
}

void TFieldEditForm::SetViewSelector(TDBViewFormSelector* selector) {
  ViewSelector = selector;
  // The page control must be in place before CreateViews, because AddView adds tabs to it.
  selector->SetPageControl(pgcData);
  selector->CreateViews();
}

// Nothing is asked when the link is not editing. Yes is the default. A refused Post is cancelled
// so that closing or moving to another row can go on.
void TFieldEditForm::AskSaveChanges() {
  if (!DataLink || !DataLink->Editing()) return;
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Caption = "Save";
  request.Text = "Save Changes?";
  request.Buttons = {TPromptButton::Yes, TPromptButton::No};
  request.DefaultButton = TPromptButton::Yes;
  if (Prompter().Ask(request) == TPromptButton::Yes) {
    // A refused change has been reported; it is dropped so that the window can go on.
    if (!DataLink->Post()) DataLink->Cancel();
  } else {
    DataLink->Cancel();
  }
}

// The view is unbound before BeforeBind runs and bound again afterwards, so the hook runs while no
// view holds the link. The shortcuts are copied from the view so the window's toolbar shows the
// same keys.
void TFieldEditForm::BindViews() {
  if (!ViewSelector) return;
  TDBViewForm* view = ViewSelector->CurrentView();
  if (view) view->ClearDataLink();
  ViewSelector->BeforeBind();
  if (view) view->SetDataLink(DataLink);
  // The search commands are the current view's, when it has them.
  actFind->setEnabled(view && view->SearchFind);
  actFindNext->setEnabled(view && view->SearchFindNext);
  actReplace->setEnabled(view && view->SearchReplace);
  if (view && view->SearchFind) {
    actFind->setShortcut(view->SearchFind->shortcut());
    actFindNext->setShortcut(view->SearchFindNext->shortcut());
  }
}

void TFieldEditForm::EnableActions() {
  // The row number in the status bar appears only in the common window.
  if (auto* common = qobject_cast<TCommonFieldEditForm*>(this))
    common->StatusBar->showMessage(tr("Row %1").arg(RecordNumber));
  // Example: at Row 0, RecordNumber is 1, so Prior is disabled.
  actPrior->setEnabled(DataLink && !DataLink->AtBeginning() && RecordNumber > 1);
  actNext->setEnabled(DataLink && !DataLink->AtEnd());
}

// The order matters. Typed text first goes into the link, then the user decides whether to post
// it, and only then does the row change, because DataLink::MoveBy cancels any edit still open. A
// failed move leaves the row as it was, and the same row is bound again. Example: Row 4, Next
// gives Row 5 and RecordNumber 6.
void TFieldEditForm::MoveBy(int delta) {
  if (!DataLink) return;
  if (ViewSelector) ViewSelector->ApplyPending();
  AskSaveChanges();
  if (TDBViewForm* v = ViewSelector ? ViewSelector->CurrentView() : nullptr) v->ClearDataLink();
  DataLink->MoveBy(delta);
  RecordNumber = DataLink->Row + 1;
  BindViews();
  EnableActions();
}

TCommonFieldEditForm::TCommonFieldEditForm(QWidget* parent) : TFieldEditForm(parent) {
  setWindowTitle(tr("Field Data Editor"));
  setObjectName("FieldDataEditor");
  resize(640, 440);
  acLoad = new QAction(tr("Load"), this);
  acLoad->setObjectName("acLoad");
  acSave = new QAction(tr("Save"), this);
  acSave->setObjectName("acSave");
  connect(acLoad, &QAction::triggered, this, [this] {
    if (TDBViewForm* v = ViewSelector ? ViewSelector->CurrentView() : nullptr) v->LoadFromFile();
  });
  connect(acSave, &QAction::triggered, this, [this] {
    if (TDBViewForm* v = ViewSelector ? ViewSelector->CurrentView() : nullptr) {
      ViewSelector->ApplyPending();
      v->SaveToFile();
    }
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu(tr("File"));
  file->addAction(acLoad);
  file->addAction(acSave);
  QMenu* edit = menu->addMenu(tr("Edit"));
  // The command acts only when the current view is a text view; in a date view it does nothing.
  auto memoAction = [this](const QString& text, QKeySequence key, void (QPlainTextEdit::*slot)()) {
    auto* a = new QAction(text, this);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, slot] {
      if (auto* m = qobject_cast<TMemoDBViewForm*>(ViewSelector ? ViewSelector->CurrentView() : nullptr))
        (m->DBMemo->*slot)();
    });
    return a;
  };
  edit->addAction(memoAction(tr("Cut"), QKeySequence::Cut, &QPlainTextEdit::cut));
  edit->addAction(memoAction(tr("Copy"), QKeySequence::Copy, &QPlainTextEdit::copy));
  edit->addAction(memoAction(tr("Paste"), QKeySequence::Paste, &QPlainTextEdit::paste));
  edit->addAction(memoAction(tr("Select All"), QKeySequence::SelectAll, &QPlainTextEdit::selectAll));
  edit->addAction(memoAction(tr("Undo"), QKeySequence::Undo, &QPlainTextEdit::undo));
  QMenu* view = menu->addMenu(tr("View"));
  view->addAction(tr("Font"), this, [this] {
    if (TDBViewForm* v = ViewSelector ? ViewSelector->CurrentView() : nullptr) v->ChooseFont();
  });
  QMenu* search = menu->addMenu(tr("Search"));
  search->addAction(actFind);
  search->addAction(actFindNext);
  search->addAction(actReplace);
  layout->setMenuBar(menu);

  ToolBar = new QToolBar(this);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(acLoad);
  ToolBar->widgetForAction(acLoad)->setObjectName("tbOpen");
  ToolBar->widgetForAction(acLoad)->setToolTip(tr("Load form file"));
  ToolBar->addAction(acSave);
  ToolBar->widgetForAction(acSave)->setObjectName("tbSave");
  ToolBar->widgetForAction(acSave)->setToolTip(tr("Save to file"));
  ToolBar->addAction(actFind);
  ToolBar->addAction(actFindNext);
  ToolBar->addAction(actReplace);
  ToolBar->addSeparator();
  ToolBar->addAction(actPrior);
  ToolBar->widgetForAction(actPrior)->setObjectName("tbPrior");
  ToolBar->addAction(actNext);
  ToolBar->widgetForAction(actNext)->setObjectName("tbNext");
  layout->addWidget(ToolBar);
  layout->addWidget(pgcData, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);
}

void TCommonFieldEditForm::SetDataLink(TFieldDataLink* link) {
  TFieldEditForm::SetDataLink(link);
  acLoad->setEnabled(link && !link->ReadOnly);
}

// Runs on each showing, so each exec of the window starts from the link's stored value.
void TCommonFieldEditForm::showEvent(QShowEvent* event) {
  TFieldEditForm::showEvent(event);
  FormShow();
}

void TCommonFieldEditForm::FormShow() {
  if (!DataLink || !DataLink->DataSource) return;
  // A pending edit left from an earlier run is dropped before the views are bound.
  DataLink->Cancel();
  RecordNumber = DataLink->Row + 1;
  acLoad->setEnabled(!DataLink->ReadOnly);
  BindViews();
  QString caption = "Column: " + QString::fromStdString(DataLink->FieldName);
  if (DataLink->ReadOnly) caption += "  (ReadOnly)";
  setWindowTitle(caption);
  EnableActions();
}

// ---------------------------------------------------------------------------------------------
// Editors

TFieldEditor::TFieldEditor(QWidget* owner) : QObject(owner), Owner(owner) {}

TFieldEditor::~TFieldEditor() = default;

// Called from the subclass constructors, because virtual calls made in the base constructor would
// not reach the subclass's Create methods. The selector is created first because SetViewSelector
// needs it and the window.
void TFieldEditor::Init() {
  ViewSelector = CreateViewSelector();
  EditForm = CreateEditForm();
  EditForm->SetDataLink(&DataLink);
  EditForm->SetViewSelector(ViewSelector.get());
}

void TFieldEditor::SetDataSource(TQueryRowModel* source) {
  // Connections from the old source to this editor are removed, so its destroyed signal no longer
  // clears the new source.
  if (DataLink.DataSource == source) return;
  if (DataLink.DataSource) disconnect(DataLink.DataSource, nullptr, this, nullptr);
  DataLink.DataSource = source;
  // A source that goes away is dropped from the link.
  if (source) connect(source, &QObject::destroyed, this, [this] { DataLink.DataSource = nullptr; });
}

bool TFieldEditor::Edit() {
  if (!DataLink.DataSource) return false;
  // The result of exec is not used. After either OK or Cancel, typed text is applied and the user
  // is asked whether to save it.
  EditForm->exec();
  ViewSelector->ApplyPending();
  EditForm->AskSaveChanges();
  if (TDBViewForm* v = ViewSelector->CurrentView()) v->ClearDataLink();
  return true;
}

TStringEditor::TStringEditor(QWidget* owner) : TFieldEditor(owner) {
  Init();
}

TFieldEditForm* TStringEditor::CreateEditForm() {
  auto* form = new TCommonFieldEditForm(Owner);
  // Each selector creates a single page, so the tab bar is hidden.
  form->pgcData->tabBar()->hide();
  return form;
}

std::unique_ptr<TDBViewFormSelector> TStringEditor::CreateViewSelector() {
  return std::make_unique<TStringDBViewFormSelector>(&DataLink);
}

TDateEditor::TDateEditor(QWidget* owner) : TFieldEditor(owner) {
  Init();
}

TFieldEditForm* TDateEditor::CreateEditForm() {
  auto* form = new TCommonFieldEditForm(Owner);
  form->pgcData->tabBar()->hide();
  return form;
}

std::unique_ptr<TDBViewFormSelector> TDateEditor::CreateViewSelector() {
  return std::make_unique<TDateDBViewFormSelector>(&DataLink);
}

// ---------------------------------------------------------------------------------------------
// Font setting

std::string FontSettingText(const QFont& font, unsigned colorBgr) {
  // Styles are joined with "|". The character set is always written as 0.
  std::string styles;
  auto add = [&styles](bool on, const char* name) {
    if (!on) return;
    if (!styles.empty()) styles += "|";
    styles += name;
  };
  add(font.bold(), "Bold");
  add(font.italic(), "Italic");
  add(font.underline(), "Underline");
  add(font.strikeOut(), "Strikeout");
  std::string color;
  for (const TColorName& c : kColorNames)
    if (c.Bgr == colorBgr) {
      color = c.Name;
      break;
    }
  // A colour missing from the table is written as "$" and 8 hex digits: 0x123456 gives
  // "$00123456".
  if (color.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", colorBgr);
    color = buf;
  }
  // A font sized in pixels has no point size (pointSize gives -1), so 10 is written instead.
  const int size = font.pointSize() > 0 ? font.pointSize() : 10;
  return "0, \"" + font.family().toStdString() + "\", " + std::to_string(size) + ", [" + styles + "], [" +
         color + "]";
}

bool ReadFontSetting(const std::string& text, QFont& font, unsigned& colorBgr) {
  // The captures are the character set (ignored), the family in quotes, the size, the styles in
  // brackets and the colour in brackets.
  static const QRegularExpression form(QStringLiteral("^\\s*(-?\\d+)\\s*,\\s*\"([^\"]*)\"\\s*,\\s*(\\d+)\\s*,"
                                                      "\\s*\\[([^\\]]*)\\]\\s*,\\s*\\[([^\\]]*)\\]\\s*$"));
  const QRegularExpressionMatch m = form.match(QString::fromStdString(text));
  if (!m.hasMatch()) return false;
  bool ok = false;
  const int size = m.captured(3).toInt(&ok);
  // The size must be 1 to 500 and the family must not be empty.
  if (!ok || size <= 0 || size > 500 || m.captured(2).isEmpty()) return false;
  const QString color = m.captured(5).trimmed();
  unsigned bgr = 0;
  bool known = false;
  for (const TColorName& c : kColorNames)
    if (color.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
      bgr = c.Bgr;
      known = true;
    }
  if (!known) {
    if (!color.startsWith('$')) return false;
    // Example: "$00123456" gives 0x123456. A bare "$" or a character that is not a hex digit
    // fails.
    bgr = color.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
  }
  const QString styles = m.captured(4);
  // The font and colour change only after every check has passed, so a false return leaves them as
  // they were.
  font.setFamily(m.captured(2));
  font.setPointSize(size);
  // Style names are matched as case-sensitive substrings, so "[Bold|Italic]" sets both and
  // "[bold]" sets neither.
  font.setBold(styles.contains("Bold"));
  font.setItalic(styles.contains("Italic"));
  font.setUnderline(styles.contains("Underline"));
  font.setStrikeOut(styles.contains("Strikeout"));
  colorBgr = bgr;
  return true;
}
