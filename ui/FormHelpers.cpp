/*
 * Free helpers used by several windows: looking up children by name, setting focus, sizing
 * drop-downs, comparing paths, reading settings, escaping menu text, placing windows on screen,
 * and a scoped busy cursor.
 */
#include "ui/FormHelpers.h"

#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <filesystem>

QObject* GetComponentByName(QObject* owner, const QString& name) {
  // findChild searches the whole tree of descendants, not just direct children. A null owner also
  // raises the error, with an empty owner name.
  QObject* found = owner ? owner->findChild<QObject*>(name) : nullptr;
  if (!found)
    throw Exception("Can not find '" + name.toStdString() + "' in '" +
                    (owner ? owner->objectName().toStdString() : std::string()) + "'");
  return found;
}

void TrySetFocus(QWidget* control) {
  if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
    control->setFocus();
}

void FitComboDropDownWidth(QComboBox* box) {
  if (!box || !box->view()) return;
  const QFontMetrics fm(box->font());
  int widest = 0;
  for (int i = 0; i < box->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
  // An earlier minimum width of the list is kept as the lower bound; otherwise the combo box's own
  // width is used.
  const int current = box->view()->minimumWidth() > 0 ? box->view()->minimumWidth() : box->width();
  box->view()->setMinimumWidth(std::max(current, widest) + fm.horizontalAdvance("ok"));
}

std::string SaveLastOpenFolder(const std::string& fileName) {
  const std::string folder = platform::rtl::ExtractFilePath(fileName);
  SetLastOpenFolder(folder);
  return folder;
}

bool SameFilePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ea, eb;
  // The error_code overloads report failures without throwing; if either path fails, the result is
  // false rather than a comparison.
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

bool ReadAppBool(const std::string& name, bool def) {
  platform::rtl::IniFile ini(GetConfIniFileName());
  return IniReadBoolText(ini, "App", name, def);
}

QString MenuText(const std::string& text) {
  return QString::fromStdString(text).replace('&', "&&");
}

TBusyCursor::TBusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
  QApplication::restoreOverrideCursor();
}

void FitIntoScreen(QPoint& wanted, QSize& size, const QWidget* reference) {
  const QScreen* screen =
      reference && reference->screen() ? reference->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame around the client area, as the reference window has it.
  QSize frame(0, 0);
  if (reference && reference->isVisible())
    frame = (reference->frameGeometry().size() - reference->geometry().size()).expandedTo(QSize(0, 0));
  // The size is bounded first so that the clamp's upper limit is never below its lower one. For
  // example, in a 1920-pixel-wide area with a 16-pixel frame, a 2000-pixel client area becomes
  // 1904 and x clamps to exactly 0.
  size = size.boundedTo(area.size() - frame);
  const QSize outer = size + frame;
  wanted.setX(std::clamp(wanted.x(), area.left(), area.left() + area.width() - outer.width()));
  wanted.setY(std::clamp(wanted.y(), area.top(), area.top() + area.height() - outer.height()));
}
