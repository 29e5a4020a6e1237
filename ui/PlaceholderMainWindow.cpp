/*
 * Shows a centred notice naming the program and pointing to running a saved session from the
 * command line, in place of the main window.
 */
#include "ui/PlaceholderMainWindow.h"

#include <QLabel>

TPlaceholderMainWindow::TPlaceholderMainWindow(const QString& title, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(title);
  auto* label =
      new QLabel(tr("The windows of %1 are not built yet.\n"
                    "Run a saved session from the command line: tabulon session=<file> logfile=<file>")
                     .arg(title),
                 this);
  label->setObjectName("placeholderText");
  label->setAlignment(Qt::AlignCenter);
  label->setMargin(24);
  setCentralWidget(label);
  resize(560, 200);
}
