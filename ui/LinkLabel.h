#pragma once
// A label that looks like a web link (blue, underlined, hand cursor) and opens its address in
// the browser when clicked. The text is plain text: an address is never read as markup. A link
// that acts in the program instead (a command, a picture) opens no address: its owner handles
// clicked.
#include <QLabel>

class TLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLinkLabel(QWidget* parent = nullptr);
  // What a click opens; the shown text by default.
  void SetAddress(const QString& address) { address_ = address; }
  QString Address() const { return address_.isEmpty() ? text() : address_; }
  // Off: a click only says clicked, the browser is not asked.
  void SetOpensAddress(bool opens) { opensAddress_ = opens; }

signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString address_;
  bool opensAddress_ = true;
};

// Opens an http or https address in the user's browser; other schemes are refused.
bool OpenWebAddress(const QString& address);
