#pragma once
// The bar on the left of every wizard page: the wizard's steps as a small flow chart (the first
// and the last step in the outer column, the steps between them indented), the current step in a
// highlighted box with a bold label. It is an indicator: the pages do not act on its events.
#include <QColor>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class TWizardTree : public QWidget {
  Q_OBJECT
public:
  explicit TWizardTree(QWidget* parent = nullptr);

  QStringList Items() const { return Items_; }
  void SetItems(const QStringList& items);
  int ItemIndex() const { return ItemIndex_; }
  // -1 up to the item count - 1; other values are ignored.
  void SetItemIndex(int index);

  QColor LineColor{0xFF, 0xFF, 0xFF};
  QColor SelectedBoxColor{0, 255, 0};
  QColor BoxColor{128, 128, 128};
  int HorizontalSpace = 4;
  int VerticalSpace = 8;
  int BoxHeight = 17;
  int BoxWidth = 16;
  int LeftMargin = 4;
  int TopMargin = 4;
  QString Version() const { return "1.0"; }

  // Called before a click moves the mark (the allow flag starts true), then after it moved.
  std::function<void(TWizardTree* sender, int newIndex, bool& allow)> OnChanging;
  std::function<void(TWizardTree* sender)> OnChange;

  // The hit rectangle of each item as last painted.
  const std::vector<QRect>& ItemRects() const { return Rects; }
  // Where item I's box sits.
  QPoint BoxOrigin(int i) const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QStringList Items_{"Start", "First Page", "Second Page", "Finish"};
  int ItemIndex_ = 0;
  std::vector<QRect> Rects;
  void Layout();
};
