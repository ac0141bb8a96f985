// The labels of every window at the font DPI and scale factor this process
// was started with: ctest runs it once per setting (LabelSizeTest-dpi96,
// -dpi120, ...), since both must be set before QApplication exists.
//
// At every setting no label overlaps another control, every control lies in
// the client area and every framed box shows its whole frame; away from 96
// DPI at scale 1 each label also holds its whole text. At 96 DPI the window
// tests, pinned there, check every geometry.
#include "frmInsert.h"
#include "frmMain.h"
#include "frmSelect.h"
#include "frmUpdate.h"

#include "DemoTestSupport.h"

#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace demotest;

namespace {

std::unique_ptr<QDialog> MakeWindow(const QString& name) {
    if (name == "frmMain") return std::make_unique<tolvane::demo::frmMain>();
    if (name == "frmSelect") return std::make_unique<tolvane::demo::frmSelect>();
    if (name == "frmInsert") return std::make_unique<tolvane::demo::frmInsert>();
    if (name == "frmUpdate") return std::make_unique<tolvane::demo::frmUpdate>();
    qFatal("no window %s", qPrintable(name));
}

void AddWindowRows() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"frmMain", "frmSelect", "frmInsert", "frmUpdate"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

QString Describe(const QWidget* c) {
    const QRect g = c->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(c->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

}  // namespace

class LabelSizeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        qInfo("logical DPI %g, device pixel ratio %g", screen->logicalDotsPerInchY(),
              screen->devicePixelRatio());
    }

    void labelsHoldTheirText_data() { AddWindowRows(); }
    void labelsHoldTheirText() {
        QFETCH(QString, window);
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen->logicalDotsPerInchY() == 96 && qFuzzyCompare(screen->devicePixelRatio(), 1.0)) {
            QSKIP("96 DPI at scale 1: the layout as drawn, pinned by the window tests");
        }
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        const QList<QLabel*> labels = w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        QVERIFY(!labels.isEmpty());
        QStringList tooSmall;
        for (const QLabel* label : labels) {
            const QFontMetrics metrics(label->font());
            const QRect ink = metrics.boundingRect(label->text());
            const int width = std::max(metrics.horizontalAdvance(label->text()), ink.width());
            const int height = std::max(metrics.height(), ink.height());
            if (label->width() < width || label->height() < height) {
                tooSmall << QStringLiteral("%1 for \"%2\", which needs %3x%4")
                                .arg(Describe(label), label->text())
                                .arg(width)
                                .arg(height);
            }
        }
        QVERIFY2(tooSmall.isEmpty(), qPrintable(tooSmall.join("; ")));
    }

    void noLabelOverlapsAnotherControl_data() { AddWindowRows(); }
    void noLabelOverlapsAnotherControl() {
        QFETCH(QString, window);
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        const QList<QWidget*> controls = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QStringList overlaps;
        for (const QLabel* label : w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            for (const QWidget* c : controls) {
                if (c != label && label->geometry().intersects(c->geometry()))
                    overlaps << Describe(label) + " overlaps " + Describe(c);
            }
        }
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join("; ")));
    }

    // The window grows with its controls, and the "+" buttons, which follow
    // the boxes beside the captions, stay in one column.
    void controlsStayInTheWindowAndInColumn_data() { AddWindowRows(); }
    void controlsStayInTheWindowAndInColumn() {
        QFETCH(QString, window);
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        QList<int> plusColumns;
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(w->rect().contains(c->geometry()),
                     qPrintable(Describe(c) + " outside the client area " +
                                QString::number(w->width()) + "x" + QString::number(w->height())));
            if (Caption(c) == QLatin1String("+")) plusColumns << c->x();
        }
        if (window == "frmMain") return;
        QVERIFY(plusColumns.size() >= 3);
        QCOMPARE(plusColumns.count(plusColumns.first()), plusColumns.size());
    }

    // Every framed box, the launcher's list and the SQL boxes, shows the
    // bottom row of its frame: at a device pixel ratio that is not whole a
    // row drawn across device pixels can be lost, and the box looks open at
    // the bottom. The grab holds the box in device pixels as the screen
    // shows it; the frame's top row gives the frame's colour.
    void framedBoxesKeepTheirBottomRow_data() { AddWindowRows(); }
    void framedBoxesKeepTheirBottomRow() {
        QFETCH(QString, window);
        const auto w = MakeWindow(window);
        QVERIFY(ShowActive(w.get()));
        QStringList open;
        int boxes = 0;
        for (QFrame* box : w->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            if (box->frameWidth() == 0) continue;  // a label
            ++boxes;
            const QImage image = box->grab().toImage();
            const int x = image.width() / 2;
            const QColor frame = image.pixelColor(x, 0);
            QVERIFY2(frame != box->palette().color(QPalette::Base) &&
                         frame != box->palette().color(QPalette::Window),
                     qPrintable(Describe(box) + " has no frame row at the top"));
            // The last device row, or the one before it where the box ends
            // inside a device pixel.
            const int last = image.height() - 1;
            if (image.pixelColor(x, last) != frame && image.pixelColor(x, last - 1) != frame)
                open << QStringLiteral("%1 (%2 device rows, the last ones %3 %4, the frame %5)")
                            .arg(Describe(box))
                            .arg(image.height())
                            .arg(image.pixelColor(x, last - 1).name(),
                                 image.pixelColor(x, last).name(), frame.name());
        }
        QVERIFY(boxes > 0);
        QVERIFY2(open.isEmpty(), qPrintable(open.join("; ")));
    }
};

QTEST_MAIN(LabelSizeTest)
#include "LabelSizeTest.moc"
