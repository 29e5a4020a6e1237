#pragma once
// The main window until the real one is built: a window that says so.
#include <QMainWindow>

class TPlaceholderMainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit TPlaceholderMainWindow(const QString& title, QWidget* parent = nullptr);
};
