// UPDATE demo window, "clsUPDATE SQL demo": SET entries, the table and WHERE
// conditions go into one clsUPDATE, and "Build SQL" shows the statement it
// builds.
#pragma once

#include <QDialog>

#include <memory>

#include <tolvane/clsUPDATE.h>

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
class frmUpdate : public QDialog {
    Q_OBJECT

  public:
    explicit frmUpdate(QWidget* parent = nullptr);
    ~frmUpdate() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Form_Load();
    void Form_Unload();
    void cmdAddColumn_Click();
    void cmdAddTable_Click();
    void cmdAddCondition_Click();
    void cmdBuildSQL_Click();
    void cmdClearSQL_Click();

    std::unique_ptr<clsUPDATE> m_clsUPDATE;

    DemoComboBox* cmbField;
    QLineEdit* txtNewValue;
    QPushButton* cmdAddColumn;
    DemoComboBox* cmbTable;
    QPushButton* cmdAddTable;
    DemoComboBox* cmbColumn;
    DemoComboBox* cmbOperator;
    QLineEdit* txtValue;
    QPushButton* cmdAddCondition;
    QPlainTextEdit* txtSQL;
    QPushButton* cmdClearSQL;
    QPushButton* cmdBuildSQL;
};

}  // namespace tolvane::demo
