// The sign-in screen as assistive technology meets it: the password field is
// named and marked as a password, and no accessibility client can read what
// was typed into it, while the sign-in still receives it.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QTest>

#include "tests/app/hub/fake_account.h"
#include "tests/app/hub/quick_harness.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

constexpr char PASSWORD[] = "Segreto-42!";
constexpr char USERNAME[] = "anna";

class SignInAccount : public FakeAccount {
 public:
  QStringList submitted;
  void submitSignIn(const QString& username, const QString& password) override {
    submitted = {username, password};
  }
};

void typeInto(QQuickWindow* window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// Every text the interface offers: its names and value, and its text
// interface read whole and character by character.
QStringList textsOf(QAccessibleInterface& accessible) {
  QStringList texts;
  for (const auto type : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help,
                          QAccessible::Accelerator, QAccessible::DebugDescription}) {
    texts << accessible.text(type);
  }
  if (auto* text = accessible.textInterface()) {
    texts << text->text(0, text->characterCount());
    QString byCharacter;
    for (int offset = 0; offset < text->characterCount(); ++offset) {
      int start = 0;
      int end = 0;
      byCharacter += text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
    }
    texts << byCharacter;
    int start = 0;
    int end = 0;
    texts << text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
  }
  return texts;
}

struct AssistiveCase {
  const char* name;
  bool active;  // a screen reader is running
};

class SignInScreenTest : public ::testing::TestWithParam<AssistiveCase> {
 protected:
  SignInAccount account;
  std::unique_ptr<QuickHarness> harness;

  void SetUp() override {
    QAccessible::setActive(GetParam().active);
    harness = std::make_unique<QuickHarness>(
        "SignInScreen { anchors.fill: parent; account: window.account }", QSize(1280, 800),
        QVariantMap{{"account", QVariant::fromValue(&account)}}, "required property AccountView account");
  }
  void TearDown() override {
    harness.reset();
    QAccessible::setActive(false);
  }
  QAccessibleInterface& only(const QString& name) const {
    const auto found = harness->named(name);
    if (found.size() != 1) throw std::runtime_error(name.toStdString() + " not found once");
    return *QAccessible::queryAccessibleInterface(found.front());
  }
};

TEST_P(SignInScreenTest, ThePasswordFieldNeverTellsItsText) {
  auto& password = only("Password");
  EXPECT_EQ(password.role(), QAccessible::EditableText);
  EXPECT_TRUE(password.state().passwordEdit);

  // Focused the way a screen reader does it, then typed into.
  ASSERT_TRUE(password.actionInterface());
  password.actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  ASSERT_TRUE(waitUntil([&] { return password.state().focused; }));
  typeInto(harness->window(), PASSWORD);

  const QString typed = PASSWORD;
  const QString masked(typed.size(), QChar(0x25CF));
  EXPECT_EQ(password.text(QAccessible::Value), masked);
  EXPECT_EQ(password.textInterface()->characterCount(), typed.size());
  EXPECT_EQ(password.textInterface()->cursorPosition(), typed.size());
  for (const auto& text : textsOf(password)) EXPECT_FALSE(text.contains("Segreto")) << text.toStdString();

  // Nothing else in the window repeats it either.
  for (auto* item : harness->allItems()) {
    auto* accessible = QAccessible::queryAccessibleInterface(item);
    if (!accessible) continue;
    for (const auto& text : textsOf(*accessible))
      EXPECT_FALSE(text.contains("Segreto")) << text.toStdString();
  }

  // The sign-in still gets what was typed.
  QTest::keyClick(harness->window(), Qt::Key_Return);
  EXPECT_EQ(account.submitted, (QStringList{"", PASSWORD}));
}

TEST_P(SignInScreenTest, TheUserNameFieldStillReadsOut) {
  auto& username = only("Telefono o username");
  EXPECT_FALSE(username.state().passwordEdit);
  ASSERT_TRUE(username.actionInterface());
  username.actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  ASSERT_TRUE(waitUntil([&] { return username.state().focused; }));
  typeInto(harness->window(), USERNAME);
  EXPECT_EQ(username.text(QAccessible::Value), USERNAME);
}

INSTANTIATE_TEST_SUITE_P(Assistive, SignInScreenTest,
                         ::testing::Values(AssistiveCase{"idle", false}, AssistiveCase{"screenReader", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::testing
