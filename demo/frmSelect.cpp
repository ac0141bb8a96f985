/*
 * Runs the dialog in which a user collects the parts of a SELECT statement one at a time and then
 * looks at the finished text. Each "+" button passes the current text of its entry boxes to the
 * shared builder, m_clsSELECT, and leaves the SQL box alone; that box changes only when the build
 * or clear button is pressed. The builder lives from Form_Load, at the end of the constructor, to
 * Form_Unload, on closing. The click handlers use it without testing the pointer, so they may run
 * only in between.
 */
#include "frmSelect.h"

#include "frmMain.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tolvane::demo {

frmSelect::frmSelect(QWidget* parent) : QDialog(parent) {
    // demo/screenshots.cpp looks up this window and its controls by the quoted names and silently
    // passes over a control it cannot find, so a renamed one has to be renamed there too.
    SetUpWindow(this, "frmSelect", QStringLiteral("clsSELECT SQL demo"), {339, 409},
                Border::Sizable);

    AddLabel(this, "Label1", QStringLiteral("Select column:"), {12, 20, 69, 13});
    cmbField = AddComboBox(this, "cmbField", true, FieldList(), {98, 16, 153, 21});
    cmdAddColumn = AddButton(this, "cmdAddColumn", QStringLiteral("+"), {260, 16, 33, 21});
    AddLabel(this, "Label2", QStringLiteral("Table name:"), {22, 52, 59, 13});
    cmbTable = AddComboBox(this, "cmbTable", true, TableList(), {98, 48, 153, 21});
    cmdAddTable = AddButton(this, "cmdAddTable", QStringLiteral("+"), {260, 48, 33, 21});
    AddLabel(this, "Label7", QStringLiteral("Select field:"), {24, 104, 56, 13});
    cmbColumn = AddComboBox(this, "cmbColumn", false, FieldList(), {98, 100, 153, 21});
    AddLabel(this, "Label4", QStringLiteral("Operator:"), {33, 136, 48, 13});
    cmbOperator = AddComboBox(this, "cmbOperator", true, OperatorList(), {98, 132, 73, 21});
    AddLabel(this, "Label5", QStringLiteral("Value:"), {48, 168, 30, 13});
    txtValue = AddTextBox(this, "txtValue", {96, 164, 153, 21});
    cmdAddCondition = AddButton(this, "cmdAddCondition", QStringLiteral("+"), {260, 164, 33, 21});
    AddLabel(this, "Label8", QStringLiteral("Order field:"), {24, 216, 55, 13});
    cmbOrderField = AddComboBox(this, "cmbOrderField", true, FieldList(), {98, 212, 153, 21});
    cmdAddOrder = AddButton(this, "cmdAddOrder", QStringLiteral("+"), {260, 212, 33, 21});
    AddLabel(this, "Label3", QStringLiteral("SQL statement:"), {14, 244, 75, 13});
    txtSQL = AddSqlBox(this, "txtSQL", {12, 264, 309, 77});
    cmdClearSQL = AddButton(this, "cmdClearSQL", QStringLiteral("Clear SQL"), {35, 352, 101, 29});
    cmdBuildSQL = AddButton(this, "cmdBuildSQL", QStringLiteral("Build SQL"), {203, 352, 101, 29});
    AddCreditLabel(this, {159, 392, 164, 13}, false);
    FitLabelsToText(this);

    connect(cmdAddColumn, &QPushButton::clicked, this, &frmSelect::cmdAddColumn_Click);
    connect(cmdAddTable, &QPushButton::clicked, this, &frmSelect::cmdAddTable_Click);
    connect(cmdAddCondition, &QPushButton::clicked, this, &frmSelect::cmdAddCondition_Click);
    connect(cmdAddOrder, &QPushButton::clicked, this, &frmSelect::cmdAddOrder_Click);
    connect(cmdBuildSQL, &QPushButton::clicked, this, &frmSelect::cmdBuildSQL_Click);
    connect(cmdClearSQL, &QPushButton::clicked, this, &frmSelect::cmdClearSQL_Click);

    // Has to follow the creation of the combo boxes, because it writes their starting texts. Only
    // button clicks are connected above, so the presets set off no handler.
    Form_Load();
}

frmSelect::~frmSelect() = default;

void frmSelect::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmSelect::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEscape(event)) QDialog::keyPressEvent(event);
}

void frmSelect::Form_Load() {
    m_clsSELECT = std::make_unique<clsSELECT>();
    cmbField->SetText(QStringLiteral("Field_1"));
    cmbTable->SetText(QStringLiteral("Table_A"));
    cmbColumn->SetText(QStringLiteral("Field_1"));
    cmbOperator->SetText(QStringLiteral("="));
    cmbOrderField->SetText(QStringLiteral("Field_1"));
    // The condition handler takes its operator code from the list index, not from the text, so the
    // preset needs an index too: index 0 gives code 0 + 1 = 1, while no picked item, index -1,
    // gives 0.
    cmbOperator->SetListIndex(0);
}

void frmSelect::Form_Unload() {
    m_clsSELECT.reset();
}

void frmSelect::cmdAddColumn_Click() {
    if (cmbField->Text().isEmpty()) return;
    m_clsSELECT->AddSelectColumn(cmbField->Text().toStdString(), {}, {}, {});
    ShowMessage(this, QStringLiteral("Column added."));
}

void frmSelect::cmdAddTable_Click() {
    if (cmbTable->Text().isEmpty()) return;
    m_clsSELECT->AddTable(cmbTable->Text().toStdString(), {});
    ShowMessage(this, QStringLiteral("Table added."));
}

void frmSelect::cmdAddCondition_Click() {
    if (cmbColumn->Text().isEmpty() || cmbOperator->Text().isEmpty()) return;
    // The operator follows the picked item; typed operator text only passes
    // the guard and gives code 0.
    const auto eOperator = static_cast<SqlOperator>(cmbOperator->ListIndex() + 1);
    // The value box is not part of the guard, so a condition with an empty value is passed on. The
    // value goes in as text with dtString whatever was typed: 5 arrives as the string "5", not as
    // a number.
    m_clsSELECT->AddConditionColumn(cmbColumn->Text().toStdString(), eOperator,
                                    SqlValue(txtValue->text().toStdString()), dtString, false, {},
                                    {}, {});
    ShowMessage(this, QStringLiteral("Condition added."));
}

void frmSelect::cmdAddOrder_Click() {
    if (cmbOrderField->Text().isEmpty()) return;
    m_clsSELECT->AddOrderColumn(cmbOrderField->Text().toStdString(), {}, {}, {}, soNone);
    ShowMessage(this, QStringLiteral("Order added."));
}

void frmSelect::cmdBuildSQL_Click() {
    txtSQL->setPlainText(QString::fromStdString(m_clsSELECT->BuildSELECT()));
}

void frmSelect::cmdClearSQL_Click() {
    // The entry boxes keep their contents and the builder object stays in place, so new parts can
    // be added straight away.
    txtSQL->setPlainText(QString());
    m_clsSELECT->ClearSQL();
}

}  // namespace tolvane::demo
