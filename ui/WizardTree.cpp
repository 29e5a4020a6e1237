/*
 * Draws the wizard's steps as a flow chart and tracks which step is marked. SetItems and
 * SetItemIndex store state and ask for a repaint. paintEvent and mousePressEvent both rebuild the
 * hit rectangles through Layout before they use them. Every box position comes from BoxOrigin, so
 * drawing, sizing and hit tests share one formula.
 */
#include "ui/WizardTree.h"

#include <QMouseEvent>
#include <QPainter>

TWizardTree::TWizardTree(QWidget* parent) : QWidget(parent) {
  setObjectName("WizardTree");
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0x00, 0x40, 0x80));
  p.setColor(QPalette::WindowText, Qt::white);
  setPalette(p);
  resize(133, 140);
}

void TWizardTree::SetItems(const QStringList& items) {
  Items_ = items;
  // An empty list sets the mark to -1.
  if (ItemIndex_ >= Items_.size()) ItemIndex_ = Items_.isEmpty() ? -1 : ItemIndex_;
  Layout();
  updateGeometry();
  update();
}

void TWizardTree::SetItemIndex(int index) {
  // Unlike a click, this path fires neither OnChanging nor OnChange.
  if (index < -1 || index >= Items_.size() || index == ItemIndex_) return;
  ItemIndex_ = index;
  update();
}

QPoint TWizardTree::BoxOrigin(int i) const {
  const int n = static_cast<int>(Items_.size());
  const bool outer = i == 0 || i == n - 1;
  // With the defaults, outer boxes sit at x = 8 and inner ones at x = 4 + 16 + 8 = 28. Each row
  // takes 17 + 2*8 = 33 pixels, so item 2 starts at y = 12 + 66 = 78.
  const int x = outer ? LeftMargin + HorizontalSpace : LeftMargin + BoxWidth + 2 * HorizontalSpace;
  const int y = TopMargin + VerticalSpace + i * (BoxHeight + 2 * VerticalSpace);
  return {x, y};
}

void TWizardTree::Layout() {
  const int n = static_cast<int>(Items_.size());
  Rects.assign(n, QRect());
  for (int i = 0; i < n; ++i) {
    QFont f = font();
    // The marked label is measured bold, as it is painted, so its hit rectangle covers the wider
    // text.
    f.setBold(i == ItemIndex_);
    const int labelWidth = QFontMetrics(f).horizontalAdvance(Items_[i]);
    const QPoint o = BoxOrigin(i);
    Rects[i] = QRect(o, QPoint(o.x() + BoxWidth + HorizontalSpace + labelWidth, o.y() + BoxHeight));
  }
}

QSize TWizardTree::sizeHint() const {
  // Labels are measured bold whatever the mark, so moving the mark never needs a wider widget.
  int width = 133;
  QFont bold = font();
  bold.setBold(true);
  for (int i = 0; i < Items_.size(); ++i)
    width = std::max(width, BoxOrigin(i).x() + BoxWidth * 2 + HorizontalSpace * 2 +
                                QFontMetrics(bold).horizontalAdvance(Items_[i]));
  const int n = static_cast<int>(Items_.size());
  // With four items and the defaults, the height is 12 + 4*33 = 144.
  return {width, TopMargin + VerticalSpace + n * (BoxHeight + 2 * VerticalSpace)};
}

void TWizardTree::paintEvent(QPaintEvent*) {
  // Layout runs on each paint so the hit rectangles follow the current font, items and mark.
  Layout();
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const int n = static_cast<int>(Items_.size());
  if (n == 0) return;
  const int hs = HorizontalSpace, vs = VerticalSpace, bw = BoxWidth, bh = BoxHeight;
  // Connecting lines, under the boxes.
  painter.setPen(LineColor);
  const QPoint first = BoxOrigin(0);
  // The centre of the inner column: 4 + 16 + 8 + 8 = 36 with the defaults.
  const int innerCentre = LeftMargin + bw + 2 * hs + bw / 2;
  if (n > 2) {
    // From the first box over to the inner column and down into the second row.
    painter.drawLine(first.x() + bw, first.y() + vs, innerCentre, first.y() + vs);
    painter.drawLine(innerCentre, first.y() + vs, innerCentre, BoxOrigin(1).y());
    for (int i = 1; i < n - 2; ++i)
      painter.drawLine(innerCentre, BoxOrigin(i).y() + bh, innerCentre, BoxOrigin(i + 1).y());
    // From the last middle box down and back to the last box.
    const QPoint last = BoxOrigin(n - 1);
    painter.drawLine(innerCentre, BoxOrigin(n - 2).y() + bh, innerCentre, last.y() + vs);
    painter.drawLine(innerCentre, last.y() + vs, last.x() + bw, last.y() + vs);
  }
  if (n > 1) {
    // The trunk: from the bottom of the first box to the top of the last.
    const int trunk = first.x() + bw / 2;
    // This runs from y = 29, the bottom of the first box, to the top of the last box. With two
    // items it is the only line drawn; with one item no lines are drawn.
    painter.drawLine(trunk, TopMargin + vs + bh, trunk, TopMargin + vs + (n - 1) * (bh + 2 * vs));
  }
  for (int i = 0; i < n; ++i) {
    const bool selected = i == ItemIndex_;
    const QPoint o = BoxOrigin(i);
    painter.fillRect(QRect(o.x(), o.y(), bw, bh), selected ? SelectedBoxColor : BoxColor);
    QFont f = font();
    f.setBold(selected);
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::WindowText));
    const bool outer = i == 0 || i == n - 1;
    const int labelX = o.x() + bw + hs + (outer ? bw / 2 : 0);
    painter.drawText(QRect(labelX, o.y(), width() - labelX, bh), Qt::AlignLeft | Qt::AlignVCenter, Items_[i]);
  }
}

void TWizardTree::mousePressEvent(QMouseEvent* event) {
  // Layout runs again here so the hit test uses the current rectangles even before any paint.
  Layout();
  const QPoint at = event->position().toPoint();
  for (int i = 0; i < static_cast<int>(Rects.size()); ++i) {
    if (!Rects[i].contains(at)) continue;
    // A click on the marked step does nothing. A veto from OnChanging leaves the mark as it was
    // and skips OnChange.
    if (i == ItemIndex_) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, i, allow);
    if (!allow) return;
    ItemIndex_ = i;
    update();
    if (OnChange) OnChange(this);
    return;
  }
}
