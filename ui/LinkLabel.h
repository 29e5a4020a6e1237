#pragma once
// A label that looks like a web link (blue, underlined, hand cursor) and opens its address in
// the browser when clicked. The text is plain text: an address is never read as markup.
#include <QLabel>

class TLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLinkLabel(QWidget* parent = nullptr);
  // What a click opens; the shown text by default.
  void SetAddress(const QString& address) { address_ = address; }
  QString Address() const { return address_.isEmpty() ? text() : address_; }

signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString address_;
};

// Opens an http or https address in the user's browser; other schemes are refused.
bool OpenWebAddress(const QString& address);
