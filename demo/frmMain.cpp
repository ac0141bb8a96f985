#include "frmMain.h"

#include "frmInsert.h"
#include "frmSelect.h"
#include "frmUpdate.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "tolvane_icon.xpm"

namespace tolvane::demo {

QStringList TableList() {
    return {QStringLiteral("Table_A"), QStringLiteral("Table_B"), QStringLiteral("Table_C")};
}

QStringList FieldList() {
    return {QStringLiteral("Field_1"), QStringLiteral("Field_2"), QStringLiteral("Field_3"),
            QStringLiteral("Field_4")};
}

QStringList OperatorList() {
    return {QStringLiteral("="),    QStringLiteral("<="),   QStringLiteral(">="),
            QStringLiteral("<"),    QStringLiteral(">"),    QStringLiteral("<>"),
            QStringLiteral("LIKE"), QStringLiteral("NULL"), QStringLiteral("NOT NULL")};
}

namespace {

const QString kFontFamily = QStringLiteral("Tahoma");
constexpr double kFontPoints = 8.25;
// Debian's fonts-wine ships a Tahoma with the metrics the layout was made for.
const QString kFallbackFontFile = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");

void RegisterFontOnce() {
    static const bool done = [] {
        if (!QFontDatabase::hasFamily(kFontFamily)) {
            QFontDatabase::addApplicationFont(kFallbackFontFile);  // -1 when absent: fine
        }
        return true;
    }();
    (void)done;
}

// Between a grown caption and the control beside it.
constexpr int kCaptionGap = 6;

bool AtLayoutResolution(const QWidget* window) {
    return window->logicalDpiY() == 96 && qFuzzyCompare(window->devicePixelRatioF(), 1.0);
}

// What the label's text needs in the label's own font: the advance, and the
// ink where it reaches further (an italic overhang, a descender).
QSize TextSize(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const QRect ink = metrics.boundingRect(label->text());
    const QSize text(std::max(metrics.horizontalAdvance(label->text()), ink.width()),
                     std::max(metrics.height(), ink.height()));
    return text.expandedTo(label->sizeHint());
}

QRect ChildrenExtent(const QList<QWidget*>& controls) {
    QRect extent;
    for (const QWidget* c : controls)
        extent |= c->geometry();
    return extent;
}

MessageBoxFunction& MessageBoxSlot() {
    static MessageBoxFunction function = ShowModalMessageBox;
    return function;
}

}  // namespace

QFont DemoFont() {
    RegisterFontOnce();
    QFont font(kFontFamily);
    font.setPointSizeF(kFontPoints);
    return font;
}

QIcon DemoIcon() {
    return {QPixmap(tolvane_icon_xpm)};
}

QString CreditText() {
    return QStringLiteral("Tolvane \u00b7 SQL statement builders");
}

void ShowModalMessageBox(QWidget* owner, const MessageBoxRequest& request) {
    QMessageBox box(owner);
    box.setFont(DemoFont());
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(request.icon);
    box.setStandardButtons(request.buttons);
    box.exec();
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
    if (!function) function = ShowModalMessageBox;
    return std::exchange(MessageBoxSlot(), std::move(function));
}

void ShowMessage(QWidget* owner, const QString& text) {
    // A copy, so that the function may replace itself while it runs.
    const MessageBoxFunction show = MessageBoxSlot();
    show(owner, {text, QStringLiteral("Tolvane"), QMessageBox::Ok, QMessageBox::NoIcon});
}

// ---------------------------------------------------------------------------

DemoComboBox::DemoComboBox(bool editable, const QStringList& items, QWidget* parent)
    : QComboBox(parent) {
    if (editable) {
        // On Enter, and when the edit field loses the focus, QComboBox
        // activates the item whose text equals the typed text. Those
        // activations are not picks: slots run in the order they were
        // connected, so ours bracket the ones QComboBox connects in
        // setLineEdit and mark its activations as typed.
        auto* edit = new QLineEdit(this);
        for (auto signal : {&QLineEdit::returnPressed, &QLineEdit::editingFinished}) {
            connect(edit, signal, this, [this] { editFieldSignal_ = true; });
        }
        setLineEdit(edit);
        for (auto signal : {&QLineEdit::returnPressed, &QLineEdit::editingFinished}) {
            connect(edit, signal, this, [this] { editFieldSignal_ = false; });
        }
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        connect(edit, &QLineEdit::textEdited, this, [this] { listIndex_ = -1; });
        connect(this, &QComboBox::activated, this, [this](int index) {
            if (!editFieldSignal_) listIndex_ = index;
        });
    }
    addItems(items);
}

int DemoComboBox::ListIndex() const {
    return isEditable() ? listIndex_ : currentIndex();
}

void DemoComboBox::SetListIndex(int index) {
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
        listIndex_ = index;
    } else if (isEditable()) {
        listIndex_ = -1;
    } else {
        setCurrentIndex(-1);
    }
}

void DemoComboBox::SetText(const QString& text) {
    if (isEditable()) {
        setEditText(text);
        listIndex_ = -1;
    } else {
        const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) setCurrentIndex(index);
    }
}

// ---------------------------------------------------------------------------

void SetUpWindow(QDialog* window, const char* name, const QString& title, QSize clientSize,
                 Border border) {
    window->setObjectName(QString::fromLatin1(name));
    window->setWindowTitle(title);
    window->setWindowIcon(DemoIcon());
    window->setFont(DemoFont());
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border == Border::FixedDialog) {
        window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | flags);
        window->setFixedSize(clientSize);
    } else {
        window->setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | flags);
        window->resize(clientSize);
    }
}

QLabel* AddLabel(QWidget* window, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, window);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

void FitLabelsToText(QDialog* window) {
    // The pixel values given to the Add functions are those of 96 DPI at
    // scale 1, and there the layout stays exactly as drawn, although with the
    // Wine Tahoma a few captions measure a pixel or two wider than their
    // label ("Select column:" 71 against 69). Qt 6 turns a font DPI into a
    // device pixel ratio, so text measures about the same in layout pixels at
    // any setting; what changes is how the glyphs fall on device pixels, and
    // at 120 DPI the colon of that caption lands wholly outside its label.
    if (AtLayoutResolution(window)) return;

    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QList<QLabel*> labels = window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const QRect before = ChildrenExtent(controls);
    for (QLabel* label : labels)
        label->resize(label->size().expandedTo(TextSize(label)));

    // Everything that starts at or right of a caption and shares its rows
    // moves by one amount, the largest any caption asks for.
    QList<QWidget*> beside;
    int shift = 0;
    for (const QLabel* label : labels) {
        const QRect caption = label->geometry();
        for (QWidget* c : controls) {
            const QRect g = c->geometry();
            if (c == label || g.left() < caption.left() || g.top() > caption.bottom() ||
                g.bottom() < caption.top()) {
                continue;
            }
            if (!beside.contains(c)) beside << c;
            shift = std::max(shift, caption.right() + 1 + kCaptionGap - g.left());
        }
    }
    if (shift > 0) {
        for (QWidget* c : beside)
            c->move(c->x() + shift, c->y());
    }

    const QRect after = ChildrenExtent(controls);
    const QSize client = window->size() + QSize(std::max(0, after.right() - before.right()),
                                                std::max(0, after.bottom() - before.bottom()));
    if (window->minimumSize() == window->maximumSize()) {
        window->setFixedSize(client);
    } else {
        window->resize(client);
    }
}

void KeepBottomFrameOnDevicePixels(QWidget* box) {
    const qreal ratio = box->devicePixelRatioF();
    if (qFuzzyCompare(ratio, std::round(ratio))) return;
    // Where the last row, y + height - 1, starts in device pixels: the
    // fraction of a pixel past the boundary before it, 0 when on one.
    const auto past = [&](int height) {
        const qreal start = (box->y() + height - 1) * ratio;
        const qreal fraction = start - std::floor(start);
        return fraction > 1 - 1e-9 ? 0.0 : fraction;
    };
    int best = box->height();
    for (int height = box->height(); height <= box->height() + 15; ++height) {
        if (past(height) < past(best)) best = height;
        if (past(best) < 1e-9) break;
    }
    box->resize(box->width(), best);
}

QLabel* AddCreditLabel(QWidget* window, QRect geometry, bool italic) {
    QLabel* label = AddLabel(window, "Label6", CreditText(), geometry);
    label->setForegroundRole(QPalette::Highlight);
    if (italic) {
        QFont font = DemoFont();
        font.setItalic(true);
        label->setFont(font);
    }
    return label;
}

QPushButton* AddButton(QWidget* window, const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(geometry);
    return button;
}

DemoComboBox* AddComboBox(QWidget* window, const char* name, bool editable,
                          const QStringList& items, QRect geometry) {
    auto* box = new DemoComboBox(editable, items, window);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QLineEdit* AddTextBox(QWidget* window, const char* name, QRect geometry) {
    auto* box = new QLineEdit(window);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QPlainTextEdit* AddSqlBox(QWidget* window, const char* name, QRect geometry) {
    auto* box = new QPlainTextEdit(window);
    box->setObjectName(QString::fromLatin1(name));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);
    box->setGeometry(geometry);
    return box;
}

bool SwallowEscape(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    event->accept();
    return true;
}

// ---------------------------------------------------------------------------

frmMain::frmMain(QWidget* parent) : QDialog(parent) {
    SetUpWindow(this, "frmMain", QStringLiteral("Tolvane demo"), {179, 149}, Border::FixedDialog);

    AddLabel(this, "Label1", QStringLiteral("Select demo:"), {58, 12, 62, 13});
    lstDemo = new QListWidget(this);
    lstDemo->setObjectName(QStringLiteral("lstDemo"));
    lstDemo->setSelectionMode(QAbstractItemView::SingleSelection);
    lstDemo->setSortingEnabled(false);
    lstDemo->addItems(
        {QStringLiteral("SQL SELECT"), QStringLiteral("SQL INSERT"), QStringLiteral("SQL UPDATE")});
    lstDemo->setGeometry(37, 32, 105, 43);
    KeepBottomFrameOnDevicePixels(lstDemo);
    cmdDemo = AddButton(this, "cmdDemo", QStringLiteral("Run demo"), {51, 88, 77, 25});
    AddCreditLabel(this, {7, 128, 164, 13}, true);
    FitLabelsToText(this);

    connect(cmdDemo, &QPushButton::clicked, this, &frmMain::cmdDemo_Click);
}

void frmMain::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEscape(event)) QDialog::keyPressEvent(event);
}

void frmMain::cmdDemo_Click() {
    // The selected position, not currentRow(): a list that gets the focus makes
    // its first row current without selecting it.
    const QList<QListWidgetItem*> selected = lstDemo->selectedItems();
    const int position = selected.isEmpty() ? -1 : lstDemo->row(selected.first());

    std::unique_ptr<QDialog> demo;
    switch (position) {
        case 0:
            demo = std::make_unique<frmSelect>(this);
            break;
        case 1:
            demo = std::make_unique<frmInsert>(this);
            break;
        case 2:
            demo = std::make_unique<frmUpdate>(this);
            break;
        default:
            return;
    }
    demo->exec();
}

}  // namespace tolvane::demo
