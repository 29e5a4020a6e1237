#pragma once
// The window run's prompter: every question of the program becomes a Qt dialog. Every text is
// shown as plain text: captions and messages may hold file names, cell values or server
// messages, and none of them may turn into markup.
#include "core/Prompter.h"

#include <QMessageBox>
#include <QString>

class QWidget;

class TQtPrompter : public IPrompter {
public:
  TPromptButton Ask(const TPromptRequest& request) override;
  bool InputText(const std::string& caption, const std::string& label, std::string& value,
                 bool secret = false) override;
  bool ChoosePath(const TFileDialogRequest& request, std::string& path) override;

  // The caption of messages that bring none of their own (the program's title). Kept here, not
  // as Qt's application display name, which Qt would append to every window title.
  static void SetDefaultCaption(const QString& caption);

  // The Qt button of a prompt button and back.
  static QMessageBox::StandardButton ToQtButton(TPromptButton button);
  static TPromptButton FromQtButton(int button);

private:
  // The window the dialogs belong to: the active window, else the first visible top-level one.
  static QWidget* DialogParent();
  static QString Caption(const std::string& caption);
};

// Installs a Qt prompter for the lifetime of the object (the window run).
class TQtPrompterScope {
public:
  TQtPrompterScope();
  ~TQtPrompterScope();
  TQtPrompterScope(const TQtPrompterScope&) = delete;
  TQtPrompterScope& operator=(const TQtPrompterScope&) = delete;

private:
  TQtPrompter Prompter_;
  TPrompterScope Scope_;
};
