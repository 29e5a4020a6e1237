/*
 * Opens SQL windows as tabs of the pager through one maker function shared by the whole program.
 * Each opener goes through AddSqlForm, which has the pager build the window, binds it to the
 * source side's factory or, when there is none, the target's, and hands it back. The caller then
 * loads a file or sets and runs a select. A null result means no window was made, and each opener
 * stops there.
 */
#include "ui/DBConvertFormManager.h"

#include "database/DBObjectFactory.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "ui/SqlFormBase.h"

std::function<TSqlFormBase*(QWidget*)>& TDBConvertFormManager::SqlFormMaker() {
  // A function-local static, so every manager sees the same maker; it stays empty until someone
  // assigns it.
  static std::function<TSqlFormBase*(QWidget*)> maker;
  return maker;
}

TDBObjectFactory* TDBConvertFormManager::BoundFactory() {
  return SourceDBObjectFactory ? SourceDBObjectFactory : DestDBObjectFactory;
}

TSqlFormBase* TDBConvertFormManager::AddSqlForm(const std::string& caption) {
  if (!HasSqlForm()) throw Exception("The SQL window is not available in this build.");
  TSqlFormBase* form = nullptr;
  // form is captured by reference and stays null unless AddForm calls the maker before it returns;
  // callers check for that.
  Pager()->AddForm(
      [&](QWidget* parent) -> QWidget* {
        form = SqlFormMaker()(parent);
        return form;
      },
      caption);
  // The factory is bound only after the window exists, so a maker that returned null is never
  // dereferenced.
  if (form) form->SetDBObjectFactory(BoundFactory());
  return form;
}

TSqlFormBase* TDBConvertFormManager::NewQuery() {
  return AddSqlForm(" Query");
}

TSqlFormBase* TDBConvertFormManager::OpenSqlFile(const std::string& fileName) {
  TSqlFormBase* form = AddSqlForm(platform::rtl::ExtractFileName(fileName));
  if (form) form->LoadSqlFile(fileName);
  return form;
}

TSqlFormBase* TDBConvertFormManager::OpenTableData(const std::string& selectText) {
  TSqlFormBase* form = AddSqlForm(selectText);
  if (!form) return nullptr;
  form->SetSqlText(selectText);
  form->RunSql();
  return form;
}
