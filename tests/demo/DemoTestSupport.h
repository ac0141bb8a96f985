// Shared helpers of the demo GUI tests: record message boxes instead of
// showing them, find controls by name, and drive them the way a user does
// (mouse clicks, typed keys, picks from the drop-down list).
#pragma once

#include "frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListView>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace demotest {

using tolvane::demo::MessageBoxRequest;

// Replaces the message box for the lifetime of the object and keeps every
// request.
class MessageRecorder {
  public:
    MessageRecorder()
        : previous_(tolvane::demo::SetMessageBoxFunction(
              [this](QWidget*, const MessageBoxRequest& request) { shown.push_back(request); })) {}
    ~MessageRecorder() { tolvane::demo::SetMessageBoxFunction(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    [[nodiscard]] QStringList Texts() const {
        QStringList texts;
        for (const MessageBoxRequest& r : shown)
            texts << r.text;
        return texts;
    }

    std::vector<MessageBoxRequest> shown;

  private:
    tolvane::demo::MessageBoxFunction previous_;
};

// A control that the window must have; a missing one ends the test run.
template <class T>
T* Control(QWidget* window, const QString& name) {
    T* control = window->findChild<T*>(name);
    if (control == nullptr) {
        qFatal("%s has no %s named %s", qPrintable(window->objectName()),
               T::staticMetaObject.className(), qPrintable(name));
    }
    return control;
}

inline void Click(QWidget* window, const QString& button) {
    QTest::mouseClick(Control<QPushButton>(window, button), Qt::LeftButton);
}

// Replaces the content of a drop-down box, value box or SQL box by typing.
inline void Type(QWidget* window, const QString& name, const QString& text) {
    QWidget* target = Control<QWidget>(window, name);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(target, Qt::Key_Backspace);
        return;
    }
    // QTest::keyClicks takes ASCII only; a key event carries any text.
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
    }
}

// Picks the item with this text from the drop-down list with the mouse.
inline void Pick(QWidget* window, const QString& name, const QString& item) {
    auto* box = Control<QComboBox>(window, name);
    const int row = box->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) qFatal("%s has no item %s", qPrintable(name), qPrintable(item));
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(box->model()->index(row, 0)).center());
}

inline QString SqlText(QWidget* window) {
    return Control<QPlainTextEdit>(window, QStringLiteral("txtSQL"))->toPlainText();
}

inline QString Build(QWidget* window) {
    Click(window, QStringLiteral("cmdBuildSQL"));
    return SqlText(window);
}

// Steps of a table row, one per entry:
//   "click NAME"         mouse click on a button
//   "type NAME=TEXT"     replace the box's content by typing TEXT (may be empty)
//   "pick NAME=ITEM"     pick ITEM from the drop-down list
//   "enter NAME"         press Enter in the control
//   "down NAME"          press the Down arrow key in the control
//   "unselect NAME"      leave a selection-only box without a selected item,
//                        which no user can do (the guard still covers it)
inline void Perform(QWidget* window, const QStringList& steps) {
    for (const QString& step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString rest = step.section(QLatin1Char(' '), 1);
        const QString name = rest.section(QLatin1Char('='), 0, 0);
        const QString arg = rest.section(QLatin1Char('='), 1, -1);
        if (verb == QLatin1String("click")) {
            Click(window, name);
        } else if (verb == QLatin1String("type")) {
            Type(window, name, arg);
        } else if (verb == QLatin1String("pick")) {
            Pick(window, name, arg);
        } else if (verb == QLatin1String("enter")) {
            QWidget* target = Control<QWidget>(window, name);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
        } else if (verb == QLatin1String("down")) {
            QWidget* target = Control<QWidget>(window, name);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Down);
        } else if (verb == QLatin1String("unselect")) {
            Control<QComboBox>(window, name)->setCurrentIndex(-1);
        } else {
            qFatal("unknown step: %s", qPrintable(step));
        }
    }
}

// Shows a window and waits until it can take input.
inline bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Calls `inspect` with every modal window that opens while `trigger` runs and
// closes it, so that a modal loop can never hang the test. Returns the number
// of modal windows seen.
inline int WhileModal(const std::function<void()>& trigger,
                      const std::function<void(QWidget*)>& inspect) {
    int seen = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        ++seen;
        inspect(modal);
        if (modal->isVisible()) modal->close();
    });
    poll.start();
    trigger();
    QTest::qWait(50);  // a window opened without blocking would show up here
    poll.stop();
    return seen;
}

}  // namespace demotest

namespace demotest {

// The caption of a label or button; empty for other controls.
inline QString Caption(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    return {};
}

inline QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// One control of a window: its name, the Qt class it must be, its caption
// (labels and buttons) and its geometry in the client area.
struct ControlRow {
    const char* name;
    const char* kind;
    QString caption;
    QRect geometry;
};

// The foot that every builder window has below its own controls: the
// "SQL statement:" caption with its top left at `caption`, the SQL box under
// it, Clear SQL and Build SQL below the box, and the credit line last.
inline std::vector<ControlRow> StatementControls(QPoint caption) {
    const int y = caption.y();
    return {
        {"Label3", "QLabel", "SQL statement:", {caption.x(), y, 75, 13}},
        {"txtSQL", "QPlainTextEdit", "", {12, y + 20, 309, 77}},
        {"cmdClearSQL", "QPushButton", "Clear SQL", {35, y + 108, 101, 29}},
        {"cmdBuildSQL", "QPushButton", "Build SQL", {203, y + 108, 101, 29}},
        {"Label6", "QLabel", tolvane::demo::CreditText(), {159, y + 148, 164, 13}},
    };
}

// The data of a control table, one row per control, checked by CheckControl:
// the window's own controls, then those of `foot`.
inline void AddControlRows(std::initializer_list<ControlRow> controls,
                           const std::vector<ControlRow>& foot = {}) {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    const auto add = [](const ControlRow& c) {
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << QString::fromLatin1(c.kind)
                              << c.caption << c.geometry;
    };
    for (const ControlRow& c : controls)
        add(c);
    for (const ControlRow& c : foot)
        add(c);
}

inline void CheckControl(QWidget* window) {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    auto* control = Control<QWidget>(window, name);
    QVERIFY2(control->inherits(qPrintable(kind)), control->metaObject()->className());
    QCOMPARE(control->parentWidget(), window);
    QCOMPARE(Caption(control), caption);
    QCOMPARE(control->geometry(), geometry);
}

// Columns of the button tables: what the user does, the messages shown, and
// what "Build SQL" shows afterwards; and their first row, "Build SQL" right
// after Load, which shows `builtAfterLoad` and no message.
inline void AddStepColumns(const QString& builtAfterLoad) {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("sql");
    QTest::newRow("build right after load") << QStringList{} << QStringList{} << builtAfterLoad;
}

inline void CheckSteps(QWidget* window) {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, sql);
    MessageRecorder recorder;
    QVERIFY(ShowActive(window));
    Perform(window, steps);
    QCOMPARE(recorder.Texts(), messages);
    QCOMPARE(Build(window), sql);
    QCOMPARE(recorder.shown.size(), std::size_t(messages.size()));  // Build SQL shows none
    for (const MessageBoxRequest& r : recorder.shown) {
        QCOMPARE(r.title, QStringLiteral("Tolvane"));
        QCOMPARE(r.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(r.icon, QMessageBox::NoIcon);
    }
}

// The sample lists of the drop-down boxes.
inline QStringList FieldItems() {
    return {"Field_1", "Field_2", "Field_3", "Field_4"};
}
inline QStringList TableItems() {
    return {"Table_A", "Table_B", "Table_C"};
}
inline QStringList OperatorItems() {
    return {"=", "<=", ">=", "<", ">", "<>", "LIKE", "NULL", "NOT NULL"};
}

// What Load leaves in a drop-down box: editable or selection-only, its items
// in order, its text and its selected position (-1: none).
struct BoxPreset {
    const char* name;
    bool editable;
    QStringList items;
    QString text;
    int listIndex;
};

// What Load leaves in the boxes that several builder windows have: the
// column and table boxes, and the column and operator of a condition.
inline BoxPreset FieldBox() {
    return {"cmbField", true, FieldItems(), "Field_1", -1};
}
inline BoxPreset TableBox() {
    return {"cmbTable", true, TableItems(), "Table_A", -1};
}
inline BoxPreset ConditionColumnBox() {
    return {"cmbColumn", false, FieldItems(), "Field_1", 0};
}
inline BoxPreset OperatorBox() {
    return {"cmbOperator", true, OperatorItems(), "=", 0};
}

// The names of the window's own controls of class T, sorted.
template <class T>
QStringList ControlNames(QWidget* window) {
    QStringList names;
    for (const T* c : window->findChildren<T*>(Qt::FindDirectChildrenOnly))
        names << c->objectName();
    names.sort();
    return names;
}

// What Load leaves in a demo window: exactly these drop-down boxes, each as
// its preset says, exactly these value boxes, all empty, and an empty SQL box.
inline void CheckLoadState(QWidget* window, std::initializer_list<BoxPreset> boxes,
                           QStringList valueBoxes) {
    QStringList boxNames;
    for (const BoxPreset& b : boxes)
        boxNames << QString::fromLatin1(b.name);
    boxNames.sort();
    QCOMPARE(ControlNames<QComboBox>(window), boxNames);
    for (const BoxPreset& b : boxes) {
        auto* box = Control<tolvane::demo::DemoComboBox>(window, b.name);
        QCOMPARE(box->isEditable(), b.editable);
        QCOMPARE(Items(box), b.items);
        QCOMPARE(box->currentText(), b.text);
        QCOMPARE(box->ListIndex(), b.listIndex);
    }
    valueBoxes.sort();
    QCOMPARE(ControlNames<QLineEdit>(window), valueBoxes);
    for (const QString& name : valueBoxes)
        QVERIFY2(Control<QLineEdit>(window, name)->text().isEmpty(), qPrintable(name));
    QVERIFY(SqlText(window).isEmpty());
}

// The checks above, each on a new window of class Window.
template <class Window>
void CheckControl() {
    Window window;
    CheckControl(&window);
}
template <class Window>
void CheckSteps() {
    Window window;
    CheckSteps(&window);
}
template <class Window>
void CheckLoadState(std::initializer_list<BoxPreset> boxes, QStringList valueBoxes) {
    Window window;
    CheckLoadState(&window, boxes, std::move(valueBoxes));
}

}  // namespace demotest
