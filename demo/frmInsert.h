// INSERT demo window, "clsINSERT SQL demo": a table, columns and values go
// into one clsINSERT, and "Build SQL" shows the statement it builds.
#pragma once

#include <QDialog>

#include <memory>

#include <tolvane/clsINSERT.h>

class QCloseEvent;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvane::demo {

class DemoComboBox;

// Loads when constructed (a new builder, the boxes preset to their first
// items) and unloads when closed (the builder is released); the launcher
// discards the window then and creates a new one for the next opening.
class frmInsert : public QDialog {
    Q_OBJECT

  public:
    explicit frmInsert(QWidget* parent = nullptr);
    ~frmInsert() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Form_Load();
    void Form_Unload();
    void cmdAddColumn_Click();
    void cmdAddTable_Click();
    void cmdAddValue_Click();
    void cmdBuildSQL_Click();
    void cmdClearSQL_Click();

    std::unique_ptr<clsINSERT> m_clsINSERT;

    DemoComboBox* cmbField;
    QPushButton* cmdAddColumn;
    DemoComboBox* cmbTable;
    QPushButton* cmdAddTable;
    QLineEdit* txtValue;
    QPushButton* cmdAddValue;
    QPlainTextEdit* txtSQL;
    QPushButton* cmdClearSQL;
    QPushButton* cmdBuildSQL;
};

}  // namespace tolvane::demo
