// tolvane-demo-screenshots DIR: runs the launcher, opens each demo window from
// it the way a user does, fills in a small statement, and saves one PNG per
// window (frmMain.png, frmSelect.png, ...) into DIR. Message boxes are not
// shown. scripts/screenshots runs this under a virtual display.
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using tolvane::demo::frmMain;

// Set by a failed save or a window that did not open; the run goes on with the next window, and
// main turns the flag into the exit code at the end.
bool g_failed = false;

// main never calls exec(), so outside a demo's modal loop waiting events are handled here. Several
// rounds are run because handling one event can post others, such as a repaint after a layout
// change.
void Settle() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

void Save(QWidget* window, const QDir& dir) {
    Settle();
    const QString file = dir.filePath(window->objectName() + QStringLiteral(".png"));
    if (window->grab().save(file, "PNG")) {
        std::printf("%s\n", qPrintable(file));
    } else {
        std::fprintf(stderr, "tolvane-demo-screenshots: cannot write %s\n", qPrintable(file));
        g_failed = true;
    }
}

void Click(QWidget* window, const char* name) {
    // A name with no match is skipped silently. click() returns after the connected handler has
    // finished, so a series of clicks takes effect in order.
    if (auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name))) {
        button->setFocus(Qt::MouseFocusReason);  // as a mouse click leaves it
        button->click();
    }
}

void Type(QWidget* window, const char* name, const QString& text) {
    if (auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(name))) box->setText(text);
}

// A statement a reader recognises, entered through the window's own buttons.
void FillIn(QWidget* window) {
    const QString name = window->objectName();
    if (name == QLatin1String("frmSelect")) {
        // Typed before the clicks, because the "+" handlers read the boxes when they run. The
        // combo boxes keep their presets.
        Type(window, "txtValue", QStringLiteral("abc"));
        for (const char* button : {"cmdAddColumn", "cmdAddTable", "cmdAddCondition", "cmdAddOrder"})
            Click(window, button);
    } else if (name == QLatin1String("frmInsert")) {
        Type(window, "txtValue", QStringLiteral("O'Brien"));
        for (const char* button : {"cmdAddTable", "cmdAddColumn", "cmdAddValue"})
            Click(window, button);
    } else if (name == QLatin1String("frmUpdate")) {
        Type(window, "txtNewValue", QStringLiteral("new"));
        Type(window, "txtValue", QStringLiteral("old"));
        for (const char* button : {"cmdAddTable", "cmdAddColumn", "cmdAddCondition"})
            Click(window, button);
    }
    Click(window, "cmdBuildSQL");
}

}  // namespace

int main(int argc, char* argv[]) {
    // Comes before the argument check because QApplication removes the options Qt knows from argc
    // and argv: with "-platform offscreen out" argc drops from 4 to 2.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tolvane-demo-screenshots DIR\n", stderr);
        return EXIT_FAILURE;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tolvane-demo-screenshots: cannot create %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    // Has to be in place before the first click, since a modal box would wait for an answer nobody
    // gives.
    tolvane::demo::SetMessageBoxFunction([](QWidget*, const tolvane::demo::MessageBoxRequest&) {});
    QApplication::setWindowIcon(tolvane::demo::DemoIcon());

    frmMain launcher;
    launcher.show();
    auto* list = launcher.findChild<QListWidget*>(QStringLiteral("lstDemo"));
    auto* run = launcher.findChild<QPushButton*>(QStringLiteral("cmdDemo"));
    if (list == nullptr || run == nullptr) return EXIT_FAILURE;
    list->setCurrentRow(0);
    Save(&launcher, dir);

    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        // Runs inside the demo window's modal loop.
        QTimer::singleShot(0, [&dir] {
            QWidget* demo = QApplication::activeModalWidget();
            if (demo == nullptr) {
                std::fputs("tolvane-demo-screenshots: no demo window opened\n", stderr);
                g_failed = true;
                return;
            }
            FillIn(demo);
            Save(demo, dir);
            // Ends the modal loop, which lets run->click() below return and the outer loop reach
            // the next row.
            demo->close();
        });
        // Blocks while the demo window is open, so the timer has to be started beforehand.
        run->click();
    }
    return g_failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
