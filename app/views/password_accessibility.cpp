#include "app/views/password_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

namespace lumaro::app::views {
namespace {

// TextInput.echoMode. Qt's TextInput has no public C++ class: the field is
// read through its QML properties and invokables.
constexpr int NORMAL_ECHO = 0;
constexpr int NO_ECHO = 1;
constexpr QChar DEFAULT_MASK{0x25CF};

int echoModeOf(const QObject& field) {
  return field.property("echoMode").toInt();
}

// A text input as assistive technology sees it: named, placed and acting as
// Qt's own; in a password echo mode its text is the mask.
class MaskedTextInputAccessible final : public QAccessibleObject,
                                        public QAccessibleTextInterface,
                                        public QAccessibleActionInterface {
 public:
  explicit MaskedTextInputAccessible(QQuickItem* field) : QAccessibleObject(field) {}

  // ---- what the field says ----
  QAccessible::Role role() const override { return QAccessible::EditableText; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    const bool readOnly = field()->property("readOnly").toBool();
    state.focusable = true;
    state.focused = field()->hasActiveFocus();
    state.passwordEdit = echoModeOf(*field()) != NORMAL_ECHO;
    state.readOnly = readOnly;
    state.editable = !readOnly;
    state.selectableText = true;
    state.invisible = !field()->isVisible();
    state.disabled = !field()->isEnabled();
    return state;
  }

  QString text(QAccessible::Text type) const override {
    if (!isValid()) return {};
    switch (type) {
      case QAccessible::Name: {
        const auto name = attached("name");
        return name.isEmpty() ? field()->property("placeholderText").toString() : name;
      }
      case QAccessible::Description:
        return attached("description");
      case QAccessible::Value:
        return shownText();
      default:
        return {};
    }
  }

  void setText(QAccessible::Text type, const QString& text) override {
    if (type == QAccessible::Value && isValid() && !field()->property("readOnly").toBool()) {
      field()->setProperty("text", text);
    }
  }

  QRect rect() const override {
    if (!isValid() || !field()->window()) return {};
    return toScreen(QRectF(0, 0, field()->width(), field()->height()));
  }

  QWindow* window() const override { return isValid() ? field()->window() : nullptr; }

  // ---- where it sits: a leaf under the nearest ancestor that assistive
  // technology sees, as Qt places its own fields ----
  QAccessibleInterface* parent() const override {
    if (!isValid()) return nullptr;
    auto* window = field()->window();
    const auto* content = window ? window->contentItem() : nullptr;
    for (auto* ancestor = field()->parentItem(); ancestor && ancestor != content;
         ancestor = ancestor->parentItem()) {
      auto* candidate = QAccessible::queryAccessibleInterface(ancestor);
      if (candidate && candidate->indexOfChild(this) >= 0 && listedByItsParent(candidate)) return candidate;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // ---- text: the mask, with the field's own cursor and selection ----
  QString text(int startOffset, int endOffset) const override {
    return shownText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(shownText().size()); }

  int cursorPosition() const override { return isValid() ? field()->property("cursorPosition").toInt() : 0; }
  void setCursorPosition(int position) override {
    if (isValid()) field()->setProperty("cursorPosition", position);
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = field()->property("selectionStart").toInt();
    *endOffset = field()->property("selectionEnd").toInt();
  }
  int selectionCount() const override {
    if (!isValid()) return 0;
    return field()->property("selectionStart").toInt() != field()->property("selectionEnd").toInt() ? 1 : 0;
  }
  // Changing the selection and placing characters from outside are left
  // undone, as Qt's own Quick items leave them: TextInput offers them only
  // to QML, not to C++.
  void addSelection(int, int) override {}
  void setSelection(int, int, int) override {}
  void removeSelection(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

  // ---- actions ----
  QStringList actionNames() const override { return {setFocusAction()}; }
  void doAction(const QString& actionName) override {
    if (actionName == setFocusAction() && isValid()) field()->forceActiveFocus(Qt::OtherFocusReason);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QQuickItem* field() const { return static_cast<QQuickItem*>(object()); }

  // One mask character per typed one, as the screen shows them; nothing in
  // the no-echo mode; the text itself only once the field shows it.
  QString shownText() const {
    if (!isValid()) return {};
    const int mode = echoModeOf(*field());
    if (mode == NORMAL_ECHO) return field()->property("text").toString();
    if (mode == NO_ECHO) return {};
    const auto mask = field()->property("passwordCharacter").toString();
    return QString(field()->property("length").toInt(), mask.isEmpty() ? DEFAULT_MASK : mask.front());
  }

  // The field's Accessible.<name>, as its QML sets it.
  QString attached(const char* name) const {
    const QQmlProperty property(field(), QStringLiteral("Accessible.") + QLatin1String(name),
                                qmlContext(field()));
    return property.read().toString();
  }

  QRect toScreen(const QRectF& local) const {
    const QRectF scene = field()->mapRectToScene(local);
    return QRect(field()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
  }

  static bool listedByItsParent(QAccessibleInterface* candidate) {
    auto* above = candidate->parent();
    return above && above->indexOfChild(candidate) >= 0;
  }
};

// Consulted for each class of an object, most derived first: a TextField
// reaches "QQuickTextInput" before Qt Quick's own factory answers for
// "QQuickItem". Every text input gets this form, whatever its echo mode:
// Qt asks for a field's interface while the field is still being made,
// before its echo mode is set, and keeps the answer.
QAccessibleInterface* textInputAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("QQuickTextInput")) return nullptr;
  auto* field = qobject_cast<QQuickItem*>(object);
  return field ? new MaskedTextInputAccessible(field) : nullptr;
}

}  // namespace

void installPasswordAccessibility() {
  QAccessible::installFactory(textInputAccessible);
}

}  // namespace lumaro::app::views
