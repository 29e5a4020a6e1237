#pragma once
// The MySQL logon dialog: server, port, user, password and database on one page, the SSH
// tunnel on another, the recent logons above. Connecting runs off the window thread, so the
// dialog stays alive while a server takes its time (up to the connect timeout); a server key
// seen for the first time is put to the user through the prompter with its fingerprint, and a
// changed one is refused. Passwords are never shown or logged.
#include "database/DBLogonForm.h"

#include <QComboBox>
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A combo box that says when its list is about to open (to fill it first).
class TDropDownComboBox : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;
  void showPopup() override;
signals:
  void dropDown();
};

class TMysqlLogonForm : public QDialog, public TDBLogonForm {
  Q_OBJECT
public:
  explicit TMysqlLogonForm(QWidget* parent = nullptr);

  QLabel* Label2;
  TDropDownComboBox* cbbRecentDatabases;
  QTabWidget* pgc1;
  QWidget* tsMysql;
  QWidget* tsSSH;
  QLineEdit* edServer;
  QLineEdit* edPort;
  QLineEdit* edUsername;
  QLineEdit* edPassword;
  QCheckBox* chkSavePassword;
  TDropDownComboBox* cbbDatabase;
  QCheckBox* chkUseUnicode;
  QCheckBox* chkUseSSH;
  QLineEdit* edSSHHost;
  QSpinBox* seSSHPort;
  QLineEdit* edSSHUserName;
  QLineEdit* edSSHPassword;
  QCheckBox* chkSSHSavePassword;
  QPushButton* btnConnect;
  QPushButton* btnHelp;
  QLabel* lblConnect;

  std::string LastListedText;
  bool DatabaseListLoaded = false;

  void SetMode(int mode) override;
  void ShowModalOrFront() override;
  void InitControls(TUniConnection& connection) override;
  void DoConnect() override;
  bool ValidateInputs() override;
  void OptionToControls(TDBLogonOption& option) override;
  void ControlsToOption(TDBLogonOption& option) override;
  bool ConfirmUnknownKey(const std::string& text) override;

  // The connect attempt of the Connect button; true when the connection is open afterwards.
  bool ConnectAttempt();
  // Fills the database box with the server's databases.
  void ReadDatabaseList();
  bool IsBusy() const { return busy_; }

public slots:
  void btnConnectClick();
  void btnHelpClick();
  void cbbDatabaseDropDown();
  void chkUseSSHChange();
  void cbbRecentDatabasesChange(int index);

  // Closing is refused while an attempt runs; it ends by itself within the connect timeout.
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void SetStatus(const QString& text, const QColor& color);
  // Runs Work (which talks to the servers) off the window thread with the dialog disabled.
  void RunConnecting(const std::function<void()>& work);
  // The first user database of the open connection (else the first of all) becomes its
  // database.
  void PickDefaultDatabase();
  std::vector<std::string> ReadSchemaNames();

  bool busy_ = false;
  bool filling_ = false;
};

// What the logon holds in the window run: the dialog itself is made for each showing (and gone
// after it), so that no window outlives the window run while the logon lives on.
class TMysqlLogonFormHost : public TDBLogonForm {
public:
  void SetConnection(TUniConnection& connection) override { Connection = &connection; }
  void InitControls(TUniConnection&) override {}
  void ShowModalOrFront() override;
  bool ConfirmUnknownKey(const std::string& text) override;
  // The dialog while it shows, else none.
  TMysqlLogonForm* Showing = nullptr;
};

// The maker that the window run registers with TDBLogonForm::SetMaker: MySQL has a dialog.
std::unique_ptr<TDBLogonForm> MakeWindowLogonForm(const std::string& dbType);
