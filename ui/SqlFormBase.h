#pragma once
// What the tab manager needs of an SQL window (a query editor with its result grid). The SQL
// window registers its maker with TDBConvertFormManager::SqlFormMaker.
#include <QWidget>
#include <string>

class TDBObjectFactory;

class TSqlFormBase : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void SetDBObjectFactory(TDBObjectFactory* factory) = 0;
  virtual void LoadSqlFile(const std::string& fileName) = 0;
  virtual void SetSqlText(const std::string& text) = 0;
  // Runs the statement in the editor (the window's Run command).
  virtual void RunSql() = 0;
  // True when the window may close: text edited since it was opened, loaded or saved is saved or
  // given up first, as the user answers (Cancel keeps the window).
  virtual bool ConfirmClose() { return true; }
};
