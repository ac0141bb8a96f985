// The launcher, and the conventions every window shares: border, size, font,
// icon, credit label, keys, message boxes.
#include "frmInsert.h"
#include "frmMain.h"
#include "frmSelect.h"
#include "frmUpdate.h"

#include "DemoTestSupport.h"

#include <QFile>
#include <QFontInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace demotest;
using tolvane::demo::frmInsert;
using tolvane::demo::frmMain;
using tolvane::demo::frmSelect;
using tolvane::demo::frmUpdate;

namespace {

// Checks the launcher's list and button, then the conventions shared by the launcher and the
// builder windows. Table rows carry a window's name as text; MakeWindow turns it into a window
// owned by the test, which is destroyed when the row ends. Windows opened through "Run demo" are
// reached differently: WhileModal finds them with a timer while the click is being handled, runs
// the checks in its callback and then closes them. Tests that expect or rule out messages put a
// MessageRecorder in place, while the test of the real message box leaves it out.
std::unique_ptr<QDialog> MakeWindow(const QString& name) {
    if (name == "frmMain") return std::make_unique<frmMain>();
    if (name == "frmSelect") return std::make_unique<frmSelect>();
    if (name == "frmInsert") return std::make_unique<frmInsert>();
    if (name == "frmUpdate") return std::make_unique<frmUpdate>();
    // qFatal does not return, so no value is needed here; an unknown name ends the whole run
    // instead of failing one row.
    qFatal("no window %s", qPrintable(name));
}

// Selects a launcher list row with the mouse, as a user does.
void ClickRow(frmMain& launcher, int row) {
    // The list is a scroll area: its viewport takes the mouse events, and visualItemRect is in
    // viewport coordinates. The row has to be in view, as nothing scrolls to it first.
    auto* list = Control<QListWidget>(&launcher, "lstDemo");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// A name added here must also be known to MakeWindow.
void AddWindowRows() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"frmMain", "frmSelect", "frmInsert", "frmUpdate"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

}  // namespace

// The slots share no fields. Each builds its own windows, and a recorder puts the previous message
// box function back when it goes out of scope.
class frmMainTest : public QObject {
    Q_OBJECT

  private slots:
    void launcherControls_data() {
        // The launcher has no SQL foot, so its credit label is listed here and the foot argument
        // stays empty.
        AddControlRows({
            {"Label1", "QLabel", "Select demo:", {58, 12, 62, 13}},
            {"lstDemo", "QListWidget", "", {37, 32, 105, 43}},
            {"cmdDemo", "QPushButton", "Run demo", {51, 88, 77, 25}},
            {"Label6", "QLabel", tolvane::demo::CreditText(), {7, 128, 164, 13}},
        });
    }
    void launcherControls() { CheckControl<frmMain>(); }

    void launcherListStartsUnselected() {
        frmMain launcher;
        auto* list = Control<QListWidget>(&launcher, "lstDemo");
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        // The order matters: runDemoOpensByPosition relies on these positions, 0 for SELECT, 1 for
        // INSERT and 2 for UPDATE.
        QCOMPARE(items, (QStringList{"SQL SELECT", "SQL INSERT", "SQL UPDATE"}));
        QVERIFY(list->selectedItems().isEmpty());
    }

    void runDemoOpensByPosition_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("SQL SELECT") << 0 << "frmSelect"
                                    << "clsSELECT SQL demo";
        QTest::newRow("SQL INSERT") << 1 << "frmInsert"
                                    << "clsINSERT SQL demo";
        QTest::newRow("SQL UPDATE") << 2 << "frmUpdate"
                                    << "clsUPDATE SQL demo";
    }
    void runDemoOpensByPosition() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, title);
        // Declared before the launcher and therefore destroyed after it, so the recorder is in
        // place for the launcher's whole life.
        MessageRecorder recorder;
        frmMain launcher;
        QVERIFY(ShowActive(&launcher));
        ClickRow(launcher, row);
        // QPointer turns null when its widget is destroyed, which is how the test sees below that
        // the window was discarded.
        QPointer<QWidget> opened;
        const int seen = WhileModal([&] { Click(&launcher, "cmdDemo"); },
                                    [&](QWidget* demo) {
                                        // Stored before the checks, because a failing QCOMPARE
                                        // leaves this lambda at once. It does not leave the test:
                                        // WhileModal still closes the window and returns.
                                        opened = demo;
                                        QCOMPARE(demo->objectName(), name);
                                        QCOMPARE(demo->windowTitle(), title);
                                        QCOMPARE(demo->parentWidget(), &launcher);
                                        QVERIFY(demo->isModal());
                                    });
        // Without this count the test could pass with no window opened: the callback would not
        // have run, and `opened` would be null anyway.
        QCOMPARE(seen, 1);
        QVERIFY2(opened.isNull(), "the closed demo window is discarded");
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(launcher.isVisible());
        QVERIFY(recorder.shown.empty());
    }

    // QListWidget makes its first row current, but not selected, when it gets
    // the focus; a Ctrl-click leaves a row current without selection too.
    void runDemoWithoutSelectionDoesNothing() {
        MessageRecorder recorder;
        frmMain launcher;
        QVERIFY(ShowActive(&launcher));
        auto* list = Control<QListWidget>(&launcher, "lstDemo");
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(list->selectedItems().isEmpty());
        auto runDemo = [&] { Click(&launcher, "cmdDemo"); };
        auto noWindow = [](QWidget* w) { QFAIL(qPrintable("opened " + w->objectName())); };
        // Row 0 is current but not selected. A launcher that went by currentRow() would open
        // frmSelect here.
        QCOMPARE(WhileModal(runDemo, noWindow), 0);

        // Clicking or double-clicking an item selects it and opens nothing.
        const QPoint second = list->visualItemRect(list->item(1)).center();
        QCOMPARE(
            WhileModal([&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second); },
                       noWindow),
            0);
        // The double-click left the second item selected, so this Ctrl-click toggles it off and
        // keeps it current. That is the state the next "Run demo" needs.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(WhileModal(runDemo, noWindow), 0);
        QVERIFY(recorder.shown.empty());
    }

    // Every opening starts with a new builder: what the first opening added is
    // gone in the second.
    void reopeningStartsANewBuilder_data() {
        // `afterAdd` is the SQL once Table_A is added, `fresh` that of an untouched builder. The
        // SELECT texts have two spaces before FROM because the column list between them is empty.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("afterAdd");
        QTest::addColumn<QString>("fresh");
        QTest::newRow("SQL SELECT") << 0 << "SELECT  FROM Table_A "
                                    << "SELECT  FROM ";
        QTest::newRow("SQL INSERT") << 1 << "INSERT INTO Table_A"
                                    << "INSERT INTO ";
        QTest::newRow("SQL UPDATE") << 2 << "UPDATE Table_A"
                                    << "UPDATE ";
    }
    void reopeningStartsANewBuilder() {
        QFETCH(int, row);
        QFETCH(QString, afterAdd);
        QFETCH(QString, fresh);
        MessageRecorder recorder;
        frmMain launcher;
        QVERIFY(ShowActive(&launcher));
        // One click serves both openings: the second "Run demo" relies on the row still being
        // selected.
        ClickRow(launcher, row);
        QPointer<QWidget> first;
        WhileModal([&] { Click(&launcher, "cmdDemo"); },
                   [&](QWidget* demo) {
                       first = demo;
                       Type(demo, "cmbTable", "Table_A");
                       Click(demo, "cmdAddTable");
                       QCOMPARE(Build(demo), afterAdd);
                   });
        // The first WhileModal's count is not used; this message shows that its callback ran and
        // added the table.
        QCOMPARE(recorder.Texts(), QStringList{"Table added."});
        const int seen = WhileModal([&] { Click(&launcher, "cmdDemo"); },
                                    [&](QWidget* demo) {
                                        // If the first window was destroyed, `first` is null and
                                        // differs from any window, even one allocated at the same
                                        // address. If the window was kept and shown again, the two
                                        // are equal and the check fails.
                                        QVERIFY(demo != first);
                                        // Has to come before Build, which fills the box.
                                        QCOMPARE(SqlText(demo), QString());
                                        QCOMPARE(Build(demo), fresh);
                                    });
        QCOMPARE(seen, 1);
    }

    void windowLook_data() { AddWindowRows(); }
    void windowLook() {
        QFETCH(QString, window);
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        const bool launcher = window == "frmMain";

        const QSize client = launcher                ? QSize(179, 149)
                             : window == "frmSelect" ? QSize(339, 409)
                             : window == "frmInsert" ? QSize(339, 282)
                                                     : QSize(339, 411);
        // QWidget::size() leaves out the window frame, so these are client sizes.
        QCOMPARE(w->size(), client);
        const Qt::WindowFlags flags = w->windowFlags();
        QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), !launcher);
        QCOMPARE(bool(flags & Qt::WindowMaximizeButtonHint), !launcher);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        if (launcher) {
            // Equal minimum and maximum sizes are what keep the launcher from being resized.
            QCOMPARE(w->minimumSize(), client);
            QCOMPARE(w->maximumSize(), client);
        } else {
            // Sizable, and the controls stay where they are.
            QList<QRect> before;
            // The same list is walked before and after the resize, so before[i] belongs to
            // controls[i].
            const QList<QWidget*> controls = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* c : controls)
                before << c->geometry();
            w->resize(600, 700);
            // The window system may apply a resize later, so this retries until the new size
            // arrives; comparing geometries sooner could pass without any resize.
            QTRY_COMPARE(w->size(), QSize(600, 700));
            for (qsizetype i = 0; i < controls.size(); ++i)
                QCOMPARE(controls[i]->geometry(), before[i]);
        }

        // Covers all descendants, including inner widgets such as the line edit of an editable
        // drop-down box. At 96 DPI, 8.25 points are 8.25 * 96 / 72 = 11 pixels.
        for (QWidget* c : w->findChildren<QWidget*>()) {
            const QFont font = c->font();
            QCOMPARE(font.family(), QStringLiteral("Tahoma"));
            QCOMPARE(font.pointSizeF(), 8.25);
            // Label6 is the credit label in each window, but italic in the launcher alone.
            const bool italic = launcher && c->objectName() == "Label6";
            QVERIFY2(font.italic() == italic, qPrintable(c->objectName()));
        }
        auto* credit = Control<QLabel>(w.get(), "Label6");
        QCOMPARE(credit->foregroundRole(), QPalette::Highlight);
        QCOMPARE(credit->text(), tolvane::demo::CreditText());

        const QImage icon = w->windowIcon().pixmap(QSize(32, 32)).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon, tolvane::demo::DemoIcon().pixmap(QSize(32, 32)).toImage());
        // Fully transparent pixels are left out, so they take none of the 16 places. QRgb includes
        // alpha: one colour at two opacities counts twice.
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) != 0) colours.insert(icon.pixel(x, y));
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
    }

    void tahomaIsTheFontInUse() {
        // Skips only if both sources are missing; with just the Wine file present, the window is
        // still expected to use Tahoma.
        if (!QFontDatabase::hasFamily("Tahoma") &&
            !QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
            QSKIP("neither a system Tahoma nor the Wine fonts are installed");
        }
        frmInsert window;
        // QFontInfo reports the font actually matched, whereas the font() checked in windowLook is
        // only the one requested and would say Tahoma even when another is substituted.
        QCOMPARE(QFontInfo(window.font()).family(), QStringLiteral("Tahoma"));
    }

    // No button is a default or cancel button: Enter presses nothing, Esc
    // closes no window (a launcher closed by Esc would end the program).
    void noDefaultOrCancelButton_data() { AddWindowRows(); }
    void noDefaultOrCancelButton() {
        QFETCH(QString, window);
        MessageRecorder recorder;
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        // With nothing selected "Run demo" does nothing, so a button wrongly pressed by Enter
        // would go unnoticed; selecting a row first makes it open a window.
        if (auto* launcher = qobject_cast<frmMain*>(w.get())) ClickRow(*launcher, 0);
        const QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        int opened = 0;
        for (QPushButton* b : buttons) {
            // Qt turns autoDefault on for push buttons inside a dialog, so it has to be switched
            // off on each button. Otherwise Enter would press the focused one.
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
            b->setFocus();
            opened += WhileModal([&] { QTest::keyClick(b, Qt::Key_Return); }, [](QWidget*) {});
            QTest::keyClick(b, Qt::Key_Escape);
            QVERIFY2(w->isVisible(), qPrintable(b->objectName()));
        }
        QCOMPARE(opened, 0);
        QVERIFY(recorder.shown.empty());
        // Esc goes to the dialog itself as well, since QDialog by default closes on it.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(w->isVisible());
    }

    void clearSqlEmptiesTheBox_data() {
        QTest::addColumn<QString>("window");
        // The launcher is left out: its control table has neither txtSQL nor cmdClearSQL, and
        // Control ends the run when a control is missing.
        for (const char* name : {"frmSelect", "frmInsert", "frmUpdate"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void clearSqlEmptiesTheBox() {
        QFETCH(QString, window);
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        Type(w.get(), "txtSQL", "typed by the user");
        // Makes sure the text arrived; otherwise the last check would also pass on a box that had
        // been empty all along.
        QCOMPARE(SqlText(w.get()), QStringLiteral("typed by the user"));
        Click(w.get(), "cmdClearSQL");
        QCOMPARE(SqlText(w.get()), QString());
    }

    // The real message box behind the "+" buttons.
    void messageBoxHasTitleTextAndOneOkButton() {
        // No MessageRecorder here, so the click brings up the real box, and WhileModal has to
        // answer it.
        frmInsert window;
        QVERIFY(ShowActive(&window));
        const int seen = WhileModal(
            [&] { Click(&window, "cmdAddTable"); },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                // Stops the callback before a null `box` is used, should some other modal window
                // turn up; WhileModal then closes that window.
                QVERIFY(box != nullptr);
                QCOMPARE(box->parentWidget(), &window);
                QCOMPARE(box->windowTitle(), QStringLiteral("Tolvane"));
                QCOMPARE(box->text(), QStringLiteral("Table added."));
                QCOMPARE(box->icon(), QMessageBox::NoIcon);
                QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->font().family(), QStringLiteral("Tahoma"));
                // Dismisses the box as a user would. WhileModal closes only a window that is still
                // visible, so it leaves this one alone.
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                QVERIFY(!box->isVisible());
            });
        QCOMPARE(seen, 1);
        // Nothing was typed: the table comes from the text that the drop-down box shows after
        // loading.
        QCOMPARE(Build(&window), QStringLiteral("INSERT INTO Table_A"));
    }
};

QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
