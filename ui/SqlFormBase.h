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
};
