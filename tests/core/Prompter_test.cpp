/*
 * Checks the prompter used for questions, text input and file choice. Without a scope, each
 * question gets its default button, input and path requests are declined, and the caller's value
 * is unchanged. TPrompterScope installs a scripted prompter for its lifetime. It hands out
 * prepared answers, inputs and paths in order, records what was asked, and throws std::logic_error
 * once its answers run out.
 */
#include "core/Prompter.h"

#include <gtest/gtest.h>

TEST(Prompter, UnattendedRunTakesTheDefaultAndNeverBlocks) {
  TPromptRequest request;
  request.Text = "Drop table?";
  request.Buttons = {TPromptButton::Yes, TPromptButton::No};
  request.DefaultButton = TPromptButton::No;
  EXPECT_EQ(Prompter().Ask(request), TPromptButton::No);
  EXPECT_FALSE(AskYesNo("Save?", "", TPromptButton::No));
  std::string value = "kept";
  EXPECT_FALSE(Prompter().InputText("c", "l", value));
  EXPECT_EQ(value, "kept");
  std::string path;
  EXPECT_FALSE(Prompter().ChoosePath({}, path));
}

TEST(Prompter, ScriptedAnswersInOrderAndFailsLoudlyWhenTheScriptRunsOut) {
  TScriptedPrompter scripted;
  scripted.Answers = {TPromptButton::Yes, TPromptButton::Cancel};
  scripted.Inputs = {{true, "abc"}, {false, "ignored"}};
  scripted.Paths = {{true, "/tmp/x.xlf"}};
  {
    TPrompterScope scope(scripted);
    EXPECT_TRUE(AskYesNo("First?"));
    EXPECT_FALSE(AskYesNo("Second?"));
    std::string value = "old";
    EXPECT_TRUE(Prompter().InputText("c", "Name", value));
    EXPECT_EQ(value, "abc");
    // An input answered with false leaves the caller's value as it was, ignoring the scripted
    // text.
    EXPECT_FALSE(Prompter().InputText("c", "Again", value));
    EXPECT_EQ(value, "abc");
    std::string path;
    TFileDialogRequest SaveRequest;
    SaveRequest.Kind = TFileDialogKind::Save;
    SaveRequest.Caption = "Save session";
    EXPECT_TRUE(Prompter().ChoosePath(SaveRequest, path));
    EXPECT_EQ(path, "/tmp/x.xlf");
    EXPECT_THROW(AskYesNo("Third?"), std::logic_error);
  }
  // The question that threw was still recorded, which makes three entries in Asked.
  ASSERT_EQ(scripted.Asked.size(), 3u);
  EXPECT_EQ(scripted.Asked[1].Text, "Second?");
  EXPECT_EQ(scripted.InputLabels, (std::vector<std::string>{"Name", "Again"}));
  // The scope ended: the unattended default is back.
  EXPECT_FALSE(AskYesNo("After?", "", TPromptButton::No));
}
