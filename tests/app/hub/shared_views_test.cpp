// The shared controls in a window: the question dialog answering its prompt
// through its two buttons, the push button and the text field named for
// assistive technology, and a picture of the store's leave question.
#include <QDir>
#include <gtest/gtest.h>
#include <optional>

#include "app/views/confirm_prompt.h"
#include "tests/app/hub/quick_harness.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

// Puts a question to a ConfirmPrompt and answers it through the dialog a user would see. ask()
// waits in a coroutine for the reply, the tests look up buttons through the harness by accessible
// name, and waitUntil holds them until the dialog or the reply appears. While the optional is
// empty the question is still open. The fixture shares one prompt between the test and the window;
// the last test builds its own window without a prompt.
constexpr char LEAVE_QUESTION[] =
    "Salvataggio non riuscito.\n\nSalvataggio negozio non riuscito: rete assente\n\n"
    "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova";

// Both references are used across the suspension, so the prompt and the optional must outlive the
// returned task.
QCoro::Task<void> ask(app::views::ConfirmPrompt& prompt, std::optional<bool>& answer) {
  auto asking = prompt.confirm(LEAVE_QUESTION);
  answer = co_await std::move(asking);
}

class ConfirmDialogTest : public ::testing::Test {
 protected:
  app::views::ConfirmPrompt prompt;
  // Declared after the prompt and so destroyed before it: the window holds a pointer to the
  // prompt.
  std::unique_ptr<QuickHarness> harness;

  void SetUp() override {
    harness = std::make_unique<QuickHarness>(
        "Rectangle { anchors.fill: parent; color: Theme.cardBackground }\n"
        "  ConfirmDialog { prompt: window.prompt }",
        QSize(1280, 800), QVariantMap{{"prompt", QVariant::fromValue(&prompt)}},
        "required property ConfirmPrompt prompt");
  }
  QQuickItem* button(const QString& name) const {
    const auto found = harness->named(name);
    // No match and two matches both throw, so a click cannot land on an arbitrary one of several
    // buttons.
    if (found.size() != 1) throw std::runtime_error(name.toStdString() + " not found once");
    return found.front();
  }
};

struct DialogAnswerCase {
  const char* name;
  const char* button;
  bool accepted;
};

class ConfirmDialogAnswerTest : public ConfirmDialogTest, public ::testing::WithParamInterface<DialogAnswerCase> {};

TEST_P(ConfirmDialogAnswerTest, OpensWithTheQuestionAndClosesWithTheAnswer) {
  // With nothing named OK beforehand, the later count of one must come from the question.
  EXPECT_TRUE(harness->named("OK").isEmpty());
  std::optional<bool> answer;
  auto asking = ask(prompt, answer);
  ASSERT_TRUE(waitUntil([&] { return harness->named("OK").size() == 1; }));
  EXPECT_TRUE(harness->texts().contains(LEAVE_QUESTION));
  EXPECT_FALSE(harness->named(LEAVE_QUESTION).isEmpty());  // the dialog reads its question out
  harness->click(button(GetParam().button));
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, GetParam().accepted);
  EXPECT_TRUE(waitUntil([&] { return harness->named("OK").isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmDialogAnswerTest,
                         ::testing::Values(DialogAnswerCase{"ok", "OK", true},
                                           DialogAnswerCase{"annulla", "Annulla", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfirmDialogTest, APictureOfTheLeaveQuestion) {
  std::optional<bool> answer;
  auto asking = ask(prompt, answer);
  ASSERT_TRUE(waitUntil([&] { return harness->named("Annulla").size() == 1; }));
  // Three redraws 30 ms apart give the dialog about 90 ms to be drawn before the window is
  // grabbed.
  for (int frame = 0; frame < 3; ++frame) {
    harness->window()->update();
    spinFor(std::chrono::milliseconds(30));
  }
  QDir().mkpath(HUB_SCREENSHOT_DIR);
  EXPECT_TRUE(harness->window()->grabWindow().save(QString(HUB_SCREENSHOT_DIR) + "/leave-question.png"));
  // Settles the question while `answer`, which the waiting coroutine writes to, is still in scope.
  prompt.reject();
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
}

TEST(SharedControlsTest, TheButtonAndTheFieldAreNamedByTheirTexts) {
  QuickHarness harness(
      "Column { AppButton { objectName: \"button\"; text: \"Riprova\"; highlighted: true }\n"
      "  FieldInput { objectName: \"field\"; placeholderText: \"Telefono o username\" } }",
      QSize(400, 300));
  // The button must be the sole match, while the field may share its name with other items.
  EXPECT_EQ(harness.named("Riprova"), QList<QQuickItem*>{harness.item("button")});
  EXPECT_TRUE(harness.named("Telefono o username").contains(harness.item("field")));
}

}  // namespace
}  // namespace lumaro::testing
