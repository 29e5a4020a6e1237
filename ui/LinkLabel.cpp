/*
 * Lays out the link look and turns a left-button release inside the label into clicked, then opens
 * an http or https address.
 */
#include "ui/LinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label, or with another button, does nothing, so dragging off the label
  // cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  emit clicked();
  if (opensAddress_) OpenWebAddress(Address());
}

bool OpenWebAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // Strict parsing plus the scheme check means only well-formed http or https addresses reach the
  // desktop service.
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return false;
  return QDesktopServices::openUrl(url);
}
