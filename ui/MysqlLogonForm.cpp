/*
 * Maps the MySQL logon dialog's controls to and from a logon option, and connects with them.
 * ControlsToOption and OptionToControls carry values between the widgets and TDBLogonOption.
 * ConnectAttempt and ReadDatabaseList assign the option to the connection and SSH tunnel, then run
 * the talking through RunConnecting. While that runs, busy_ keeps the dialog open and refuses new
 * attempts. TMysqlLogonFormHost builds a fresh dialog for each showing, and while the dialog is
 * up, the host passes SSH key questions to it.
 */
#include "ui/MysqlLogonForm.h"

#include "core/Prompter.h"
#include "core/WebService.h"
#include "database/DBLogonOption.h"
#include "database/MysqlDBDictionary.h"
#include "database/MysqlDBLogonOption.h"
#include "database/SSHConnection.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "ui/BackgroundWork.h"
#include "ui/LinkLabel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <new>

namespace {

// Blanks and control characters at both ends go, as a typed value never means them.
std::string Trimmed(const QLineEdit* edit) {
  return platform::rtl::Trim(edit->text().toStdString());
}

// The parent takes ownership of the edit, and the object name lets the field be found by name.
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

} // namespace

// dropDown is emitted before the list opens, so a directly connected slot such as
// cbbDatabaseDropDown refills the items before they show.
void TDropDownComboBox::showPopup() {
  emit dropDown();
  QComboBox::showPopup();
}

TMysqlLogonForm::TMysqlLogonForm(QWidget* parent) : QDialog(parent) {
  setObjectName("MysqlLogonForm");
  Label2 = new QLabel("Recent Databases", this);
  Label2->setObjectName("Label2");
  cbbRecentDatabases = new TDropDownComboBox(this);
  cbbRecentDatabases->setObjectName("cbbRecentDatabases");
  cbbRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbRecentDatabases->setMinimumContentsLength(30);

  pgc1 = new QTabWidget(this);
  pgc1->setObjectName("pgc1");
  // The pages are created without a parent; addTab gives them one.
  tsMysql = new QWidget;
  tsMysql->setObjectName("tsMysql");
  tsSSH = new QWidget;
  tsSSH->setObjectName("tsSSH");
  pgc1->addTab(tsMysql, "MySQL");
  pgc1->addTab(tsSSH, "SSH");

  edServer = Edit(tsMysql, "edServer");
  edServer->setText("localhost");
  edPort = Edit(tsMysql, "edPort");
  // Typing is limited to whole numbers from 0 to 65535, so the port is later copied untrimmed.
  edPort->setValidator(new QIntValidator(0, 65535, edPort));
  edPort->setText("3306");
  edUsername = Edit(tsMysql, "edUsername");
  edPassword = Edit(tsMysql, "edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  chkSavePassword = new QCheckBox("Save Password", tsMysql);
  chkSavePassword->setObjectName("chkSavePassword");
  cbbDatabase = new TDropDownComboBox(tsMysql);
  cbbDatabase->setObjectName("cbbDatabase");
  // A typed name is not added to the list, but it stays in currentText, which ControlsToOption
  // reads.
  cbbDatabase->setEditable(true);
  cbbDatabase->setInsertPolicy(QComboBox::NoInsert);
  chkUseUnicode = new QCheckBox("Use Unicode", tsMysql);
  chkUseUnicode->setObjectName("chkUseUnicode");
  chkUseUnicode->setChecked(true);
  auto* mysqlLayout = new QFormLayout(tsMysql);
  mysqlLayout->addRow("MySQL Host Address", edServer);
  mysqlLayout->addRow("Port", edPort);
  mysqlLayout->addRow("Username", edUsername);
  mysqlLayout->addRow("Password", edPassword);
  mysqlLayout->addRow("", chkSavePassword);
  mysqlLayout->addRow("Database", cbbDatabase);
  mysqlLayout->addRow("", chkUseUnicode);

  chkUseSSH = new QCheckBox("Use SSH Tunneling", tsSSH);
  chkUseSSH->setObjectName("chkUseSSH");
  edSSHHost = Edit(tsSSH, "edSSHHost");
  seSSHPort = new QSpinBox(tsSSH);
  seSSHPort->setObjectName("seSSHPort");
  seSSHPort->setRange(0, 65535);
  seSSHPort->setValue(22);
  edSSHUserName = Edit(tsSSH, "edSSHUserName");
  edSSHPassword = Edit(tsSSH, "edSSHPassword");
  edSSHPassword->setEchoMode(QLineEdit::Password);
  chkSSHSavePassword = new QCheckBox("Save Password", tsSSH);
  chkSSHSavePassword->setObjectName("chkSSHSavePassword");
  auto* sshLayout = new QFormLayout(tsSSH);
  sshLayout->addRow("", chkUseSSH);
  sshLayout->addRow("SSH Host Address", edSSHHost);
  sshLayout->addRow("SSH Port", seSSHPort);
  sshLayout->addRow("User name", edSSHUserName);
  sshLayout->addRow("Password", edSSHPassword);
  sshLayout->addRow("", chkSSHSavePassword);

  btnConnect = new QPushButton("Connect", this);
  btnConnect->setObjectName("btnConnect");
  btnConnect->setDefault(true);
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  lblConnect = new QLabel("Not Connected", this);
  lblConnect->setObjectName("lblConnect");
  lblConnect->setTextFormat(Qt::PlainText);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblConnect, 1);
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnConnect);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label2);
  layout->addWidget(cbbRecentDatabases);
  layout->addWidget(pgc1);
  layout->addLayout(buttons);
  // The dialog keeps its layout's size and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(cbbDatabase, &TDropDownComboBox::dropDown, this, &TMysqlLogonForm::cbbDatabaseDropDown);
  connect(chkUseSSH, &QCheckBox::toggled, this, &TMysqlLogonForm::chkUseSSHChange);
  // activated fires only when the user picks an entry, and filling_ also guards against entries
  // added by InitControls.
  connect(cbbRecentDatabases, &QComboBox::activated, this, &TMysqlLogonForm::cbbRecentDatabasesChange);
  connect(cbbRecentDatabases, &TDropDownComboBox::dropDown, this, [this] {
    // The list is as wide as its widest entry.
    cbbRecentDatabases->view()->setMinimumWidth(cbbRecentDatabases->view()->sizeHintForColumn(0) + 24);
  });
  // toggled fires only on a change, so one explicit call makes the SSH fields start disabled to
  // match the unchecked box.
  chkUseSSHChange();
}

// Every earlier clicked connection is removed before these buttons are connected again, so
// repeated SetMode calls never run a slot twice per click. In mode 1 a successful connect also
// closes the dialog (see btnConnectClick).
void TMysqlLogonForm::SetMode(int mode) {
  TDBLogonForm::SetMode(mode);
  disconnect(btnConnect, &QPushButton::clicked, nullptr, nullptr);
  disconnect(btnHelp, &QPushButton::clicked, nullptr, nullptr);
  connect(btnConnect, &QPushButton::clicked, this, &TMysqlLogonForm::btnConnectClick);
  connect(btnHelp, &QPushButton::clicked, this, &TMysqlLogonForm::btnHelpClick);
  // Without the maker's web service there is no help page to open.
  btnHelp->setVisible(WebServiceConfigured());
  if (Mode == 1) setWindowTitle("Logon - Tabulon");
  SetStatus("Not Connected.", palette().color(QPalette::WindowText));
  btnConnect->setText("Connect");
}

// A dialog that is already up is brought to the front instead of entering a second modal loop.
void TMysqlLogonForm::ShowModalOrFront() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  exec();
}

// Clearing the list cache makes the next drop-down of the database box ask the server again.
// filling_ keeps cbbRecentDatabasesChange from loading entries while the list is rebuilt.
void TMysqlLogonForm::InitControls(TUniConnection&) {
  DatabaseListLoaded = false;
  LastListedText.clear();
  filling_ = true;
  cbbRecentDatabases->clear();
  platform::rtl::StringList recent;
  if (LogonOption) {
    // One database side in this edition: the recent list has no prefix.
    LogonOption->InitRecentList("");
    LogonOption->FillRecentList(recent);
  }
  for (int i = 0; i < recent.Count(); ++i)
    cbbRecentDatabases->addItem(QString::fromStdString(recent[i]));
  filling_ = false;
  // recent is filled only when LogonOption is set, so the option is never null in this branch. The
  // newest entry is loaded into the controls.
  if (recent.Count() > 0) {
    cbbRecentDatabases->setCurrentIndex(0);
    LogonOption->LoadRecent(recent[0]);
    OptionToControls(*LogonOption);
  } else {
    edUsername->setText("root");
    edPassword->clear();
    edServer->setText("localhost");
    cbbDatabase->setCurrentText("");
    edPort->setText("3306");
    chkUseUnicode->setChecked(true);
  }
}

void TMysqlLogonForm::cbbRecentDatabasesChange(int index) {
  if (filling_ || index < 0 || !LogonOption) return;
  LogonOption->LoadRecent(cbbRecentDatabases->itemText(index).toStdString());
  OptionToControls(*LogonOption);
}

// The MySQL-only fields are copied only when the option is a TMysqlDBLogonOption; the common and
// SSH fields are always copied, so SSHOption must be set. The closing chkUseSSHChange call keeps
// enabling in step even when setChecked changed nothing.
void TMysqlLogonForm::OptionToControls(TDBLogonOption& option) {
  auto* my = dynamic_cast<TMysqlDBLogonOption*>(&option);
  if (my) {
    edUsername->setText(QString::fromStdString(my->Username));
    edServer->setText(QString::fromStdString(my->Server));
    cbbDatabase->setCurrentText(QString::fromStdString(my->Database));
    edPort->setText(QString::fromStdString(my->Port));
  }
  edPassword->setText(QString::fromStdString(option.Password));
  chkSavePassword->setChecked(option.SavePassword);
  chkUseUnicode->setChecked(platform::rtl::StrToBoolDef(option.UseUnicode, false));
  chkUseSSH->setChecked(option.UseSSH);
  edSSHHost->setText(QString::fromStdString(option.SSHOption->SSHHost));
  seSSHPort->setValue(option.SSHOption->SSHPort);
  edSSHUserName->setText(QString::fromStdString(option.SSHOption->SSHUserName));
  edSSHPassword->setText(QString::fromStdString(option.SSHOption->SSHPassword));
  chkSSHSavePassword->setChecked(option.SSHOption->SSHSavePassword);
  chkUseSSHChange();
}

// Mirrors OptionToControls. UseUnicode is stored as the text "True" or "False", which
// OptionToControls reads back with false as its default.
void TMysqlLogonForm::ControlsToOption(TDBLogonOption& option) {
  if (auto* my = dynamic_cast<TMysqlDBLogonOption*>(&option)) {
    my->Username = Trimmed(edUsername);
    my->Server = Trimmed(edServer);
    my->Database = platform::rtl::Trim(cbbDatabase->currentText().toStdString());
    my->Port = edPort->text().toStdString();
  }
  option.Password = Trimmed(edPassword);
  option.SavePassword = chkSavePassword->isChecked();
  option.UseUnicode = chkUseUnicode->isChecked() ? "True" : "False";
  option.UseSSH = chkUseSSH->isChecked();
  option.SSHOption->SSHHost = Trimmed(edSSHHost);
  option.SSHOption->SSHPort = seSSHPort->value();
  option.SSHOption->SSHUserName = Trimmed(edSSHUserName);
  option.SSHOption->SSHPassword = Trimmed(edSSHPassword);
  option.SSHOption->SSHSavePassword = chkSSHSavePassword->isChecked();
}

// Disabled SSH fields keep their values, so unchecking and re-checking the box loses nothing.
void TMysqlLogonForm::chkUseSSHChange() {
  const bool on = chkUseSSH->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edSSHHost, seSSHPort, edSSHUserName, edSSHPassword,
                                                    chkSSHSavePassword})
    w->setEnabled(on);
}

// Only the SSH fields are checked, and only while the tunnel is on, in the order host, user name,
// password. The first field that is empty after trimming is reported, its tab is shown and it gets
// the focus.
bool TMysqlLogonForm::ValidateInputs() {
  if (!chkUseSSH->isChecked()) return true;
  const std::pair<QLineEdit*, const char*> checks[] = {
      {edSSHHost, "Please input SSH Host Address."},
      {edSSHUserName, "Please input SSH Username."},
      {edSSHPassword, "Please input SSH Password."},
  };
  for (const auto& [edit, text] : checks) {
    if (!Trimmed(edit).empty()) continue;
    ShowMessage(text, TPromptKind::Warning);
    pgc1->setCurrentWidget(tsSSH);
    if (edit->isEnabled()) edit->setFocus();
    return false;
  }
  return true;
}

bool TMysqlLogonForm::ConfirmUnknownKey(const std::string& text) {
  // Asked in the middle of the SSH handshake, which runs off the window thread.
  bool yes = false;
  // The default button is No, and yes stays false unless the user answers yes.
  RunOnWindowThread([&] { yes = AskYesNo(text, "Confirm", TPromptButton::No); });
  return yes;
}

// repaint draws the label at once, so the new status shows before any blocking work begins.
void TMysqlLogonForm::SetStatus(const QString& text, const QColor& color) {
  lblConnect->setText(text);
  QPalette p = lblConnect->palette();
  p.setColor(QPalette::WindowText, color);
  lblConnect->setPalette(p);
  lblConnect->repaint();
}

void TMysqlLogonForm::RunConnecting(const std::function<void()>& work) {
  busy_ = true;
  pgc1->setEnabled(false);
  cbbRecentDatabases->setEnabled(false);
  btnConnect->setEnabled(false);
  btnHelp->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor also runs when the work throws, so the controls, cursor and busy_ are restored
  // on every way out.
  struct TRestore {
    TMysqlLogonForm* Form;
    ~TRestore() {
      QApplication::restoreOverrideCursor();
      Form->pgc1->setEnabled(true);
      Form->cbbRecentDatabases->setEnabled(true);
      Form->btnConnect->setEnabled(true);
      Form->btnHelp->setEnabled(true);
      Form->busy_ = false;
    }
  } restore{this};
  RunInBackground(work);
}

// An open connection is closed first so that the base class connects anew with the options just
// assigned. On failure the tunnel is closed and the error is rethrown to the caller.
void TMysqlLogonForm::DoConnect() {
  if (Connection->Connected()) Connection->Close();
  try {
    TDBLogonForm::DoConnect();
  } catch (...) {
    // A tunnel without its connection serves nobody.
    if (SSHConnection) SSHConnection->Close();
    throw;
  }
  // A connection made without a database name gets one from the server's list.
  if (Connection->Connected() && Connection->Database().empty()) PickDefaultDatabase();
}

std::vector<std::string> TMysqlLogonForm::ReadSchemaNames() {
  TMysqlDBDictionary dictionary;
  dictionary.SetConnection(Connection);
  return dictionary.GetSchemas();
}

// System schemas are skipped. For example, [information_schema, mysql, shop] picks shop, a list of
// only system schemas picks its first name, and an empty list leaves the database unchanged.
void TMysqlLogonForm::PickDefaultDatabase() {
  const std::vector<std::string> names = ReadSchemaNames();
  for (const std::string& name : names)
    if (name != "information_schema" && name != "performance_schema" && name != "mysql" && name != "sys") {
      Connection->SetDatabase(name);
      return;
    }
  if (!names.empty()) Connection->SetDatabase(names.front());
}

bool TMysqlLogonForm::ConnectAttempt() {
  // busy_ refuses a second attempt started while one runs. The tunnel is dereferenced below, so
  // SSHConnection must be set as well.
  if (busy_ || !Connection || !LogonOption) return false;
  if (!ValidateInputs()) return false;
  BeforeConnecting();
  SetStatus("Connecting ...", palette().color(QPalette::WindowText));
  AfterConnectingShown();
  std::string failure;
  try {
    ControlsToOption(*LogonOption);
    LogonOption->AssignToLogon(*Connection, *SSHConnection);
    RunConnecting([this] { DoConnect(); });
    // This shows the database actually in use, which may have been chosen by PickDefaultDatabase.
    cbbDatabase->setCurrentText(QString::fromStdString(Connection->Database()));
    RememberLogon();
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    failure = e.what();
  }
  // A connection left closed counts as a failure even without an exception; the message then holds
  // only the hint.
  if (!failure.empty() || !Connection->Connected()) {
    SetStatus("Cannot Connect.", Qt::red);
    // Server messages are shown as they are, as plain text; they never hold the password.
    ShowMessage(failure + GetConnectErrorHint(), TPromptKind::Error, "Logon");
    return false;
  }
  SetStatus("Connected.", QColor(0, 128, 0));
  return true;
}

void TMysqlLogonForm::btnConnectClick() {
  if (ConnectAttempt() && Mode == 1) accept();
}

// Connects without a database name, reads the schema names and closes the connection again. The
// typed text is kept from before the box is cleared.
void TMysqlLogonForm::ReadDatabaseList() {
  if (busy_ || !Connection || !LogonOption || !ValidateInputs()) return;
  std::vector<std::string> names;
  const QString typed = cbbDatabase->currentText().trimmed();
  try {
    ControlsToOption(*LogonOption);
    LogonOption->AssignToLogon(*Connection, *SSHConnection);
    Connection->SetDatabase("");
    RunConnecting([&] {
      DoConnect();
      names = ReadSchemaNames();
      Connection->Close(); // the tunnel stays open for the logon that follows
    });
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    ShowMessage(e.what(), TPromptKind::Error, "Logon");
    return;
  }
  // The database was cleared before connecting, so this name comes from PickDefaultDatabase, or is
  // empty when the server listed nothing.
  const QString picked = QString::fromStdString(Connection->Database());
  cbbDatabase->clear();
  for (const std::string& name : names)
    cbbDatabase->addItem(QString::fromStdString(name));
  if (names.empty()) return;
  // What the user typed stays chosen when the server has it; else the server's default.
  int index = cbbDatabase->findText(typed, Qt::MatchExactly);
  if (index < 0) index = cbbDatabase->findText(picked, Qt::MatchExactly);
  cbbDatabase->setCurrentIndex(index >= 0 ? index : 0);
}

void TMysqlLogonForm::cbbDatabaseDropDown() {
  // The server is asked only on the first drop-down after InitControls, or when the text has
  // changed since the last listing, so reopening the list without edits does not reconnect.
  if (!DatabaseListLoaded || cbbDatabase->currentText().toStdString() != LastListedText) ReadDatabaseList();
  LastListedText = cbbDatabase->currentText().toStdString();
  DatabaseListLoaded = true;
}

void TMysqlLogonForm::btnHelpClick() {
  // The page name comes from the lower-cased provider name, for example "MySQL" gives
  // database/mysql_logon.html. "sql server" becomes "mssql", and "mysql" is used without a
  // connection. An empty URL opens nothing.
  std::string provider = Connection ? platform::rtl::LowerCase(Connection->ProviderName()) : "mysql";
  if (provider == "sql server") provider = "mssql";
  const std::string url = WebServiceUrl("database/" + provider + "_logon.html");
  if (!url.empty()) OpenWebAddress(QString::fromStdString(url));
}

// Esc and other rejections are ignored while an attempt runs.
void TMysqlLogonForm::reject() {
  if (busy_) return; // the attempt ends by itself within the connect timeout
  QDialog::reject();
}

void TMysqlLogonForm::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// A dialog already showing is brought forward. Otherwise a dialog that lives only for this call
// gets the tunnel, option, connection and mode, and Showing points at it. TReset clears Showing on
// every way out, so it never points at a destroyed dialog.
void TMysqlLogonFormHost::ShowModalOrFront() {
  if (Showing) {
    Showing->ShowModalOrFront();
    return;
  }
  TMysqlLogonForm dialog;
  // The tunnel keeps asking this host, which hands the question to the dialog.
  dialog.SSHConnection = SSHConnection;
  dialog.SetLogonOption(LogonOption);
  dialog.SetConnection(*Connection);
  dialog.SetMode(Mode);
  Showing = &dialog;
  struct TReset {
    TMysqlLogonForm*& Showing;
    ~TReset() { Showing = nullptr; }
  } reset{Showing};
  dialog.exec();
}

bool TMysqlLogonFormHost::ConfirmUnknownKey(const std::string& text) {
  // While the dialog shows, the question goes through it; otherwise it is asked here the same way,
  // with No as the default.
  if (Showing) return Showing->ConfirmUnknownKey(text);
  bool yes = false;
  RunOnWindowThread([&] { yes = AskYesNo(text, "Confirm", TPromptButton::No); });
  return yes;
}

std::unique_ptr<TDBLogonForm> MakeWindowLogonForm(const std::string& dbType) {
  // Only the exact type name "MySQL" gets a window form; any other type yields nullptr.
  if (dbType == "MySQL") return std::make_unique<TMysqlLogonFormHost>();
  return nullptr;
}
