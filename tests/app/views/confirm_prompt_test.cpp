// The window's prompt: a flow's question stays open until the user answers
// or the question is withdrawn, and the answer reaches the flow.
#include "app/views/confirm_prompt.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

#include "support/wait_until.h"

namespace lumaro::app::views {
namespace {

using testing::waitUntil;

// Starts a question as a coroutine and stores its answer in an optional that the test can poll, so
// an empty optional means the asker is still waiting. The tests keep the returned task, act on the
// prompt, and then run the event loop until the optional is filled. The prompt and the optional
// are held by reference, so both must be declared before the task and outlive it.
QCoro::Task<void> ask(QuestionPrompt& prompt, QString question, std::optional<bool>& answer) {
  auto asking = prompt.confirm(std::move(question));
  answer = co_await std::move(asking);
}

struct AnswerCase {
  const char* name;
  void (*respond)(ConfirmPrompt&);
  bool expected;
};

class ConfirmPromptTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConfirmPromptTest, TheAnswerReachesTheAsker) {
  ConfirmPrompt prompt;
  QSignalSpy changes(&prompt, &ConfirmPrompt::questionChanged);
  std::optional<bool> answer;
  auto asking = ask(prompt, "Uscire?", answer);
  EXPECT_TRUE(prompt.open());
  EXPECT_EQ(prompt.question(), "Uscire?");
  GetParam().respond(prompt);
  EXPECT_FALSE(prompt.open());
  EXPECT_EQ(prompt.question(), "");
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, GetParam().expected);
  // One signal for opening and one for closing; an answer that also signalled on its own would
  // make three.
  EXPECT_EQ(changes.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmPromptTest,
    ::testing::Values(AnswerCase{"ok", [](ConfirmPrompt& p) { p.accept(); }, true},
                      AnswerCase{"annulla", [](ConfirmPrompt& p) { p.reject(); }, false},
                      AnswerCase{"withdrawn", [](ConfirmPrompt& p) { p.withdraw(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmPromptQuestionsTest, ANewQuestionAnswersTheOpenOneAnnullaAndAnswersWithoutAQuestionDoNothing) {
  ConfirmPrompt prompt;
  prompt.accept();  // nothing open
  EXPECT_FALSE(prompt.open());

  std::optional<bool> first;
  std::optional<bool> second;
  auto firstAsking = ask(prompt, "Prima?", first);
  // Asking again while the first task still waits resolves that task with false, and the second
  // stays unanswered until accept().
  auto secondAsking = ask(prompt, "Seconda?", second);
  EXPECT_EQ(prompt.question(), "Seconda?");
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
  EXPECT_FALSE(*first);
  EXPECT_FALSE(second.has_value());
  prompt.accept();
  ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
  EXPECT_TRUE(*second);
}

}  // namespace
}  // namespace lumaro::app::views
