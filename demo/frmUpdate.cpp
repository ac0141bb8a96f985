/*
 * Lets a user put together an UPDATE statement from column and value pairs, a table and
 * conditions, and shows the result on request. The "+" handlers read the boxes at the moment of
 * the click and pass the strings to m_clsUPDATE; cmdBuildSQL_Click is the one place where the
 * builder's text reaches the SQL box. The constructor creates the controls, connects the clicks
 * and calls Form_Load last, which creates the builder. Closing the window destroys it, and no
 * click handler may run after that.
 */
#include "frmUpdate.h"

#include "frmMain.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tolvane::demo {

frmUpdate::frmUpdate(QWidget* parent) : QDialog(parent) {
    SetUpWindow(this, "frmUpdate", QStringLiteral("clsUPDATE SQL demo"), {339, 411},
                Border::Sizable);

    // The SET entry spans two rows, column and new value, with its "+" between
    // them; tab order follows the rows.
    AddLabel(this, "Label1", QStringLiteral("Select column:"), {12, 20, 69, 13});
    cmbField = AddComboBox(this, "cmbField", true, FieldList(), {98, 16, 153, 21});
    AddLabel(this, "Label8", QStringLiteral("Value:"), {48, 48, 30, 13});
    txtNewValue = AddTextBox(this, "txtNewValue", {98, 44, 153, 21});
    cmdAddColumn = AddButton(this, "cmdAddColumn", QStringLiteral("+"), {260, 32, 33, 21});
    AddLabel(this, "Label2", QStringLiteral("Table name:"), {22, 88, 59, 13});
    cmbTable = AddComboBox(this, "cmbTable", true, TableList(), {98, 84, 153, 21});
    cmdAddTable = AddButton(this, "cmdAddTable", QStringLiteral("+"), {260, 84, 33, 21});
    AddLabel(this, "Label7", QStringLiteral("Select field:"), {24, 136, 56, 13});
    cmbColumn = AddComboBox(this, "cmbColumn", false, FieldList(), {98, 132, 153, 21});
    AddLabel(this, "Label4", QStringLiteral("Operator:"), {33, 168, 48, 13});
    cmbOperator = AddComboBox(this, "cmbOperator", true, OperatorList(), {98, 164, 73, 21});
    AddLabel(this, "Label5", QStringLiteral("Value:"), {48, 200, 30, 13});
    txtValue = AddTextBox(this, "txtValue", {98, 196, 153, 21});
    cmdAddCondition = AddButton(this, "cmdAddCondition", QStringLiteral("+"), {260, 196, 33, 21});
    AddLabel(this, "Label3", QStringLiteral("SQL statement:"), {14, 240, 75, 13});
    txtSQL = AddSqlBox(this, "txtSQL", {12, 260, 309, 77});
    cmdClearSQL = AddButton(this, "cmdClearSQL", QStringLiteral("Clear SQL"), {35, 348, 101, 29});
    cmdBuildSQL = AddButton(this, "cmdBuildSQL", QStringLiteral("Build SQL"), {203, 348, 101, 29});
    AddCreditLabel(this, {159, 388, 164, 13}, false);
    FitLabelsToText(this);

    connect(cmdAddColumn, &QPushButton::clicked, this, &frmUpdate::cmdAddColumn_Click);
    connect(cmdAddTable, &QPushButton::clicked, this, &frmUpdate::cmdAddTable_Click);
    connect(cmdAddCondition, &QPushButton::clicked, this, &frmUpdate::cmdAddCondition_Click);
    connect(cmdBuildSQL, &QPushButton::clicked, this, &frmUpdate::cmdBuildSQL_Click);
    connect(cmdClearSQL, &QPushButton::clicked, this, &frmUpdate::cmdClearSQL_Click);

    Form_Load();
}

frmUpdate::~frmUpdate() = default;

void frmUpdate::closeEvent(QCloseEvent* event) {
    // Releases the builder before QDialog handles the close. A second close event would find the
    // pointer empty, and reset() on an empty pointer does nothing.
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmUpdate::keyPressEvent(QKeyEvent* event) {
    // Keys for which SwallowEscape returns true stop here. Everything else goes to QDialog, which
    // would itself answer Escape by rejecting the dialog.
    if (!SwallowEscape(event)) QDialog::keyPressEvent(event);
}

void frmUpdate::Form_Load() {
    m_clsUPDATE = std::make_unique<clsUPDATE>();
    cmbField->SetText(QStringLiteral("Field_1"));
    cmbTable->SetText(QStringLiteral("Table_A"));
    cmbColumn->SetText(QStringLiteral("Field_1"));
    cmbOperator->SetText(QStringLiteral("="));
    // Text alone would not settle the operator, since cmdAddCondition_Click computes its code as
    // ListIndex() + 1; index 0 here makes it 1.
    cmbOperator->SetListIndex(0);
}

void frmUpdate::Form_Unload() {
    m_clsUPDATE.reset();
}

void frmUpdate::cmdAddColumn_Click() {
    if (cmbField->Text().isEmpty()) return;
    // The new value is not tested: an empty box stores an entry with an empty
    // value.
    m_clsUPDATE->AddUpdateColumn(cmbField->Text().toStdString(),
                                 SqlValue(txtNewValue->text().toStdString()), dtString, false);
    ShowMessage(this, QStringLiteral("Column added."));
}

void frmUpdate::cmdAddTable_Click() {
    if (cmbTable->Text().isEmpty()) return;
    m_clsUPDATE->AddTable(cmbTable->Text().toStdString(), {});
    ShowMessage(this, QStringLiteral("Table added."));
}

void frmUpdate::cmdAddCondition_Click() {
    if (cmbColumn->Text().isEmpty() || cmbOperator->Text().isEmpty()) return;
    // The operator follows the picked item; typed operator text only passes
    // the guard and gives code 0.
    const auto eOperator = static_cast<SqlOperator>(cmbOperator->ListIndex() + 1);
    // txtValue belongs to the condition and txtNewValue to the SET entry, so mixing them up would
    // compare with the new value. An empty value is passed on like any other, and digits such as
    // 42 go in as dtString text.
    m_clsUPDATE->AddConditionColumn(cmbColumn->Text().toStdString(), eOperator,
                                    SqlValue(txtValue->text().toStdString()), dtString, false);
    ShowMessage(this, QStringLiteral("Condition added."));
}

void frmUpdate::cmdBuildSQL_Click() {
    // setPlainText replaces the box's contents, so a repeated press does not append. Parts added
    // afterwards show up only at the next press.
    txtSQL->setPlainText(QString::fromStdString(m_clsUPDATE->BuildUPDATE()));
}

void frmUpdate::cmdClearSQL_Click() {
    txtSQL->setPlainText(QString());
    m_clsUPDATE->ClearSQL();
}

}  // namespace tolvane::demo
