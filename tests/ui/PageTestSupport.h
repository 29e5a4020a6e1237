#pragma once
// Wizard pages driven one at a time by a test: the family's real option objects registered, the
// family factory published as the application's, and a session of a conversion kind that the
// page edits (as the wizard would hand it over).
#include "database/TableDestOptions.h"
#include "session/ConvertSession.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "source/ExcelSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "ui/FieldsMapper.h"

#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ui_test {

// Picks an entry of a pick-list cell as a user does: opens the cell's drop-down, chooses, and
// moves on to another cell, which commits the choice.
inline void Pick(TMapGrid& grid, int row, int column, const std::string& text) {
  // The editors of earlier picks go first.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  grid.setFocus();
  grid.setCurrentCell(row, column);
  // Arriving at the cell may open its drop-down already.
  auto* box = grid.viewport()->findChild<QComboBox*>();
  if (!box) {
    grid.editItem(grid.item(row, column));
    box = grid.viewport()->findChild<QComboBox*>();
  }
  ASSERT_NE(box, nullptr) << "no drop-down in the cell";
  const int index = box->findText(QString::fromStdString(text));
  ASSERT_GE(index, 0) << text;
  box->setCurrentIndex(index);
  grid.setCurrentCell(row, column == 0 ? 1 : 0);
  ASSERT_EQ(grid.Cell(row, column), text);
}

class TFamilySide {
public:
  TFamilySide() {
    RegisterAllSpreadFormats();
    RegisterExcelSourceOptions();
    RegisterFolderChoiceOptions();
    RegisterTableDestOptions();
    Factory = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
    Previous = CurrentSessionObjectFactory;
    CurrentSessionObjectFactory = Factory.get();
  }
  ~TFamilySide() { CurrentSessionObjectFactory = Previous; }
  TFamilySide(const TFamilySide&) = delete;
  TFamilySide& operator=(const TFamilySide&) = delete;

  std::unique_ptr<TConvertSession> NewSession(const std::string& convertType,
                                              const std::string& storeType = "") {
    auto options = TConvertTypeOptions::CreateFromConvertType(convertType);
    options->SourceStoreType = storeType;
    return Factory->NewSessionByType(std::move(options));
  }

  std::unique_ptr<TRowvaneSessionObjectFactory> Factory;
  TConvertSessionObjectFactory* Previous = nullptr;
};

} // namespace ui_test
