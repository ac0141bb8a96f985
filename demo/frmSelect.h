// SELECT demo window, "clsSELECT SQL demo": result columns, tables, WHERE
// conditions and sort columns go into one clsSELECT, and "Build SQL" shows the
// statement it builds.
#pragma once

#include <QDialog>

#include <memory>

#include <tolvane/clsSELECT.h>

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
class frmSelect : public QDialog {
    Q_OBJECT

  public:
    explicit frmSelect(QWidget* parent = nullptr);
    ~frmSelect() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Form_Load();
    void Form_Unload();
    void cmdAddColumn_Click();
    void cmdAddTable_Click();
    void cmdAddCondition_Click();
    void cmdAddOrder_Click();
    void cmdBuildSQL_Click();
    void cmdClearSQL_Click();

    std::unique_ptr<clsSELECT> m_clsSELECT;

    DemoComboBox* cmbField;
    QPushButton* cmdAddColumn;
    DemoComboBox* cmbTable;
    QPushButton* cmdAddTable;
    DemoComboBox* cmbColumn;
    DemoComboBox* cmbOperator;
    QLineEdit* txtValue;
    QPushButton* cmdAddCondition;
    DemoComboBox* cmbOrderField;
    QPushButton* cmdAddOrder;
    QPlainTextEdit* txtSQL;
    QPushButton* cmdClearSQL;
    QPushButton* cmdBuildSQL;
};

}  // namespace tolvane::demo
