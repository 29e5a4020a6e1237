#include "ui/OutputDlg.h"

#include "core/Log.h"
#include "core/Prompter.h"
#include "database/StatementCanceller.h"
#include "platform/db/Connection.h"
#include "session/ConvertSession.h"
#include "session/DestDataViewer.h"
#include "session/ProgressOutputer.h"
#include "session/SessionExecutor.h"
#include "session/SessionManager.h"
#include "ui/BackgroundTask.h"
#include "ui/RunningWork.h"
#include "ui/WidgetProgressMonitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

TOutputDlg::TOutputDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OutputDlg");
  lblNotify = new QLabel(pnlClient);
  lblNotify->setObjectName("lblNotify");
  lblNotify->setWordWrap(true);
  pbConvert = new QProgressBar(pnlClient);
  pbConvert->setObjectName("pbConvert");
  pbConvert->setTextVisible(false);
  lblPercent = new QLabel(pnlClient);
  lblPercent->setObjectName("lblPercent");
  lblPercent->setMinimumWidth(fontMetrics().horizontalAdvance("100%") + 8);
  lblMessage = new QLabel(pnlClient);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setWordWrap(true);
  auto* lblOutput = new QLabel(tr("Output"), pnlClient);
  memOutput = new QPlainTextEdit(pnlClient);
  memOutput->setObjectName("memOutput");
  memOutput->setReadOnly(true);
  memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lblOutput->setBuddy(memOutput);
  auto* bar = new QHBoxLayout;
  bar->addWidget(pbConvert, 1);
  bar->addWidget(lblPercent);
  ClientLayout->addWidget(lblNotify);
  ClientLayout->addLayout(bar);
  ClientLayout->addWidget(lblMessage);
  ClientLayout->addWidget(lblOutput);
  ClientLayout->addWidget(memOutput, 1);

  // The run page has no Next and no Cancel: Stop, Close, Save Session and View instead.
  btnNext->hide();
  btnCancel->hide();
  btnStop = new QPushButton(tr("Stop"), this);
  btnStop->setObjectName("btnStop");
  btnStop->setEnabled(false);
  btnClose = new QPushButton(tr("Close"), this);
  btnClose->setObjectName("btnClose");
  btnClose->setToolTip(tr("Close wizard and see import results"));
  btnSaveConfig = new QPushButton(tr("Save Session"), this);
  btnSaveConfig->setObjectName("btnSaveConfig");
  btnView = new QPushButton(tr("View"), this);
  btnView->setObjectName("btnView");
  btnView->setEnabled(false);
  for (QPushButton* b : {btnStop, btnClose, btnSaveConfig, btnView})
    ButtonRow->addWidget(b);
  btnBack->setDefault(false);
  btnClose->setDefault(true);
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnSaveConfig, &QPushButton::clicked, this, [this] { Guard([this] { btnSaveConfigClick(); }); });
  connect(btnView, &QPushButton::clicked, this, [this] { Guard([this] { btnViewClick(); }); });

  Task = new TBackgroundTask(this);
  connect(Task, &TBackgroundTask::Finished, this, [this] { RunFinished(); });
  Executor = std::make_unique<TConvertSessionExecutor>();
  Outputer = std::make_unique<TProgressConvertOutputer>();
  SetOutputerControls(*Outputer, pbConvert, lblMessage, lblNotify, lblPercent, memOutput);
  Executor->SetOutputer(Outputer.get());
}

TOutputDlg::~TOutputDlg() {
  // A run still going (the window destroyed under it) is stopped and waited for first.
  if (Task->IsRunning()) RequestStop();
  delete Task;
  RunEnds = {};
  RunPrompter.reset();
  RunScope.reset();
  DestDataViewer.reset();
  Executor.reset();
  Outputer.reset();
}

void TOutputDlg::InitPage(const TPageEntry& entry) {
  DestConnection = entry.DestConnection;
  NewDestDataViewer = entry.NewDestDataViewer;
  AskToStart = true;
  ClearDisplay();
}

void TOutputDlg::ClearDisplay() {
  // The messages, the bar, the counts and the notice of the run before.
  Outputer->Refresh();
}

void TOutputDlg::reject() {
  if (Running) return; // Stop first, as for Close
  btnCloseClick();
}

void TOutputDlg::showEvent(QShowEvent* event) {
  TWizardDlg::showEvent(event);
  // Some platforms (and the offscreen one) activate no window: showing counts as activation.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TOutputDlg::FormActivate() {
  if (!AskToStart || Asking || !isVisible()) return;
  Asking = true;
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Text = "Start Converting?";
  request.Buttons = {TPromptButton::Ok, TPromptButton::Cancel};
  request.DefaultButton = TPromptButton::Ok;
  const bool start = Prompter().Ask(request) == TPromptButton::Ok;
  AskToStart = false;
  if (start) RunConvert();
  Asking = false;
}

std::vector<QPushButton*> TOutputDlg::IdleOnlyButtons() const {
  return {btnBack, btnClose, btnSaveConfig, btnView};
}

void TOutputDlg::DisableButtonsWhileRunning() {
  for (QPushButton* b : IdleOnlyButtons())
    b->setEnabled(false);
  btnStop->setEnabled(true);
}

void TOutputDlg::EnableButtonsAfterRun() {
  for (QPushButton* b : IdleOnlyButtons())
    b->setEnabled(true);
  btnStop->setEnabled(false);
}

void TOutputDlg::RunConvert() {
  if (Running) return;
  // The main window refuses to close while this runs, and asks it to stop instead.
  TRunningWork::TScope work = TRunningWork::TryStart("Convert Data", [this] { RequestStop(); });
  if (!work) return;
  Running = true;
  DisableButtonsWhileRunning();
  bool started = false;
  Guard([&] {
    Executor->SetSession(Session);
    // A stop of an earlier run is over; this one starts unstopped.
    Executor->StopRequest().Reset();
    // The run's statements go through the target's connection: a stop ends the one that waits
    // (a table another session holds locked), from the session's loading to the load's end.
    RunEnds = {};
    if (TUniConnection* c = DestConnection)
      if (c->Connected()) RunEnds = TStatementCanceller::EndOnStop(Executor->StopRequest(), *c);
    // Questions of the run are asked on this thread while the rows go on the worker.
    RunPrompter = std::make_unique<TWindowThreadPrompterScope>();
    started = Task->Start([this] { Executor->Execute(); });
  });
  if (!started) {
    RunEnds = {};
    RunPrompter.reset();
    EnableButtonsAfterRun();
    Running = false;
    return;
  }
  RunScope.emplace(std::move(work));
}

void TOutputDlg::RunFinished() {
  RunEnds = {};
  RunPrompter.reset();
  RunScope.reset();
  EnableButtonsAfterRun();
  Running = false;
  if (const std::exception_ptr error = Task->Error()) Guard([error] { std::rethrow_exception(error); });
}

void TOutputDlg::RequestStop() {
  Executor->StopRequest().Request();
}

void TOutputDlg::btnStopClick() {
  if (!Running) return;
  RequestStop();
  // Close is refused until the run has ended; it is offered now as the way out after it.
  btnClose->setEnabled(true);
}

void TOutputDlg::btnViewClick() {
  if (!DestDataViewer) {
    if (!NewDestDataViewer) return;
    DestDataViewer = NewDestDataViewer(Session->DestSetOptions->DestType);
  }
  DestDataViewer->ShowData(*Session->DestSetOptions->DestOptions);
}

void TOutputDlg::btnSaveConfigClick() {
  if (CurrentSessionManager) CurrentSessionManager->SaveSession(*Session);
}

void TOutputDlg::btnCloseClick() {
  if (Running) return;
  if (CurrentSessionManager && CurrentSessionManager->AskSaveChanges(*Session))
    Guard([this] { CurrentSessionManager->SaveSession(*Session); });
  close();
}
