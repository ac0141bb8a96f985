// The demo launcher and what every demo window shares: sample lists, font,
// icon, message boxes, drop-down boxes and the construction of controls.
//
// Every window is a fixed layout of absolutely placed controls; each control's
// objectName is its name in the window tables (cmbTable, cmdAddTable, ...).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tolvane::demo {

// ---------------------------------------------------------------------------
// Sample lists, fixed and in this order.

QStringList TableList();     // "Table_A", "Table_B", "Table_C"
QStringList FieldList();     // "Field_1" ... "Field_4"
QStringList OperatorList();  // "=" ... "NOT NULL"; position p stands for SqlOperator p + 1

// ---------------------------------------------------------------------------
// Look shared by every window.

// Tahoma at 8.25 points. When the system has no Tahoma, the metric-compatible
// copy of the Wine fonts is registered on first use; without it Qt falls back
// to its nearest font, silently.
QFont DemoFont();

// The 32 x 32, 16-colour application icon.
QIcon DemoIcon();

// The one-line credit text of every Label6.
QString CreditText();

// ---------------------------------------------------------------------------
// Message boxes.

// What a window asks the message box to show.
struct MessageBoxRequest {
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
};

using MessageBoxFunction = std::function<void(QWidget* owner, const MessageBoxRequest&)>;

// The real message box: modal over `owner`, in the demo font, returns when
// dismissed.
void ShowModalMessageBox(QWidget* owner, const MessageBoxRequest& request);

// Replaces the function that shows message boxes (tests record the requests
// instead of blocking); an empty function restores ShowModalMessageBox.
// Returns the function that was in place.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

// The confirmation of a "+" button: `text`, title "Tolvane", one OK button,
// no icon.
void ShowMessage(QWidget* owner, const QString& text);

// ---------------------------------------------------------------------------
// Drop-down box with the selected position of the demo windows.
//
// QComboBox keeps its old currentIndex while the user types, and reports
// typed text that equals an item as an activation of that item on Enter and
// when the box loses the focus. Here the selected position is the item the
// user picked from the list (popup, arrow keys, wheel) or that SetListIndex
// set, and -1 from the moment the user types. Completer and insertion are
// off, so typed text stays exactly as typed.
class DemoComboBox : public QComboBox {
    Q_OBJECT

  public:
    DemoComboBox(bool editable, const QStringList& items, QWidget* parent);

    // Selection-only box: the current item. Editable box: as described above.
    [[nodiscard]] int ListIndex() const;
    // Selects item `index` and shows its text; -1 only forgets the selection
    // and leaves the text alone.
    void SetListIndex(int index);

    [[nodiscard]] QString Text() const { return currentText(); }
    // Editable box: fills the edit field and selects nothing. Selection-only
    // box: selects the item with exactly this text, if there is one.
    void SetText(const QString& text);

  private:
    int listIndex_ = -1;
    bool editFieldSignal_ = false;
};

// ---------------------------------------------------------------------------
// Window and control construction. Controls are created in tab order.

enum class Border { FixedDialog, Sizable };

// Names the window, sets title, icon, font and border, and sizes its client
// area: a fixed dialog cannot be resized and has neither minimize nor
// maximize button; a sizable window has both.
void SetUpWindow(QDialog* window, const char* name, const QString& title, QSize clientSize,
                 Border border);

// `geometry` is the label's place and size at 96 DPI; FitLabelsToText adapts
// it to other resolutions.
QLabel* AddLabel(QWidget* window, const char* name, const QString& text, QRect geometry);
// Label6: the credit line in the system highlight colour.
QLabel* AddCreditLabel(QWidget* window, QRect geometry, bool italic);
// Neither a default nor an auto-default button, so Enter presses nothing.
QPushButton* AddButton(QWidget* window, const char* name, const QString& text, QRect geometry);
DemoComboBox* AddComboBox(QWidget* window, const char* name, bool editable,
                          const QStringList& items, QRect geometry);
QLineEdit* AddTextBox(QWidget* window, const char* name, QRect geometry);
// Multi-line, vertical scroll bar, word wrap; Tab moves on instead of typing.
QPlainTextEdit* AddSqlBox(QWidget* window, const char* name, QRect geometry);

// The last step of building a window, once all its controls exist: sizes
// every label to its text. The layout was drawn for 96 DPI at scale 1 and is
// kept there to the pixel. At any other font DPI or scale factor each label
// keeps its top-left corner and becomes at least as large as its text; the
// controls to the right of a caption, on its row, then move right together,
// as far as needed to leave a small gap between every caption and what
// follows it, so that the columns stay aligned. The client area grows by as
// much as its controls now reach further right or down than before, a fixed
// dialog included.
void FitLabelsToText(QDialog* window);

// A framed box's frame at a device pixel ratio that is not whole (1.25 at
// 120 DPI): its bottom row, a layout pixel drawn across device pixels, may
// fall outside the box's own device pixels or under its viewport, and the
// box shows no bottom border. Where the box's last layout row starts on a
// device pixel boundary, the row is drawn. Grows the box (never shrinks it)
// by the fewest layout pixels that bring that row there, within 15 (to the
// row nearest past a boundary when none lies within); at a whole ratio,
// 96 DPI at scale 1 included, the box stays as drawn.
void KeepBottomFrameOnDevicePixels(QWidget* box);

// The key handling of every window: Esc closes nothing (QDialog would reject).
// Returns true when the key was consumed.
bool SwallowEscape(QKeyEvent* event);

// ---------------------------------------------------------------------------
// The launcher, "Tolvane demo": pick a demo in the list and press "Run demo".
// Runs the chosen demo window modally over itself, a new window object at
// every opening, and takes input again once it is closed.
class frmMain : public QDialog {
    Q_OBJECT

  public:
    explicit frmMain(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void cmdDemo_Click();

    QListWidget* lstDemo;
    QPushButton* cmdDemo;
};

}  // namespace tolvane::demo
