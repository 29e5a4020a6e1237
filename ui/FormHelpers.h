#pragma once
// Small helpers that several windows share.
#include <QString>
#include <string>

class QComboBox;
class QObject;
class QPoint;
class QSize;
class QWidget;

// The owner's child object with that name; raises "Can not find '<name>' in '<owner>'" when
// there is none.
QObject* GetComponentByName(QObject* owner, const QString& name);
// Gives the widget the focus only when it is visible and can take it.
void TrySetFocus(QWidget* control);
// Widens the combo box's drop-down list: the larger of its width and its widest item, plus the
// width of "ok".
void FitComboDropDownWidth(QComboBox* box);
// Remembers the folder of a chosen file as the application setting "LastOpenFolder"; returns the
// folder (with its trailing separator) for the next file dialog.
std::string SaveLastOpenFolder(const std::string& fileName);
// The same file whatever way the paths are written (relative, with "..", through links); false
// when either is empty.
bool SameFilePath(const std::string& a, const std::string& b);
// A setting of conf.ini section "App" read as a Boolean; Default when absent or unreadable.
bool ReadAppBool(const std::string& name, bool def);
// A text for a menu item or a button: '&' is shown as it is, not taken as a shortcut mark.
QString MenuText(const std::string& text);
// Where a top-level window of Size (its client area) goes so that all of it, with the window
// manager's frame, lies within the free area of the screen (the desktop's panels left free):
// Wanted (the frame's top-left) moved inside that area, and Size made smaller where the area
// is smaller. Reference is a window already shown whose frame tells the frame's size (null:
// none known).
void FitIntoScreen(QPoint& wanted, QSize& size, const QWidget* reference);

// The busy cursor for the lifetime of the object, restored also when the work raises.
class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
