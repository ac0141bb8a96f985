/*
 * Lets the user assemble an INSERT statement by hand, one table, column or value at a time. The
 * constructor creates the controls, connects the buttons and finally calls Form_Load, which
 * creates the builder. Each "+" handler passes the text of its box to that builder and confirms it
 * with a message, while the build handler displays the resulting statement. The handlers use the
 * builder without checking it, so they may run only between Form_Load and Form_Unload.
 */
#include "frmInsert.h"

#include "frmMain.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tolvane::demo {

frmInsert::frmInsert(QWidget* parent) : QDialog(parent) {
    SetUpWindow(this, "frmInsert", QStringLiteral("clsINSERT SQL demo"), {339, 282},
                Border::Sizable);

    AddLabel(this, "Label1", QStringLiteral("Select column:"), {12, 20, 69, 13});
    cmbField = AddComboBox(this, "cmbField", true, FieldList(), {98, 16, 153, 21});
    cmdAddColumn = AddButton(this, "cmdAddColumn", QStringLiteral("+"), {260, 16, 33, 21});
    AddLabel(this, "Label2", QStringLiteral("Table name:"), {22, 52, 59, 13});
    cmbTable = AddComboBox(this, "cmbTable", true, TableList(), {98, 48, 153, 21});
    cmdAddTable = AddButton(this, "cmdAddTable", QStringLiteral("+"), {260, 48, 33, 21});
    AddLabel(this, "Label5", QStringLiteral("Value:"), {48, 84, 30, 13});
    txtValue = AddTextBox(this, "txtValue", {98, 80, 153, 21});
    cmdAddValue = AddButton(this, "cmdAddValue", QStringLiteral("+"), {260, 80, 33, 21});
    AddLabel(this, "Label3", QStringLiteral("SQL statement:"), {12, 116, 75, 13});
    txtSQL = AddSqlBox(this, "txtSQL", {12, 136, 309, 77});
    // Created before cmdBuildSQL although it is the left of the two buttons' pair, so Tab reaches
    // it first.
    cmdClearSQL = AddButton(this, "cmdClearSQL", QStringLiteral("Clear SQL"), {35, 224, 101, 29});
    cmdBuildSQL = AddButton(this, "cmdBuildSQL", QStringLiteral("Build SQL"), {203, 224, 101, 29});
    AddCreditLabel(this, {159, 264, 164, 13}, false);
    FitLabelsToText(this);

    connect(cmdAddColumn, &QPushButton::clicked, this, &frmInsert::cmdAddColumn_Click);
    connect(cmdAddTable, &QPushButton::clicked, this, &frmInsert::cmdAddTable_Click);
    connect(cmdAddValue, &QPushButton::clicked, this, &frmInsert::cmdAddValue_Click);
    connect(cmdBuildSQL, &QPushButton::clicked, this, &frmInsert::cmdBuildSQL_Click);
    connect(cmdClearSQL, &QPushButton::clicked, this, &frmInsert::cmdClearSQL_Click);

    // Has to follow the creation of the controls, since it writes to both combo boxes.
    Form_Load();
}

frmInsert::~frmInsert() = default;

void frmInsert::closeEvent(QCloseEvent* event) {
    // Releases the builder before the base class handles the close; no button handler may run
    // after this.
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmInsert::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEscape(event)) QDialog::keyPressEvent(event);
}

void frmInsert::Form_Load() {
    m_clsINSERT = std::make_unique<clsINSERT>();
    // The presets let the first click on either "+" succeed without typing. They only fill the
    // edit fields, which is enough because the handlers read the text and not the list position.
    cmbField->SetText(QStringLiteral("Field_1"));
    cmbTable->SetText(QStringLiteral("Table_A"));
}

void frmInsert::Form_Unload() {
    m_clsINSERT.reset();
}

void frmInsert::cmdAddColumn_Click() {
    // The box is editable, so a name that is not in the list is accepted too; only empty text is
    // stopped.
    if (cmbField->Text().isEmpty()) return;
    m_clsINSERT->AddColumn(cmbField->Text().toStdString());
    ShowMessage(this, QStringLiteral("Column added."));
}

void frmInsert::cmdAddTable_Click() {
    if (cmbTable->Text().isEmpty()) return;
    m_clsINSERT->AddTable(cmbTable->Text().toStdString());
    ShowMessage(this, QStringLiteral("Table added."));
}

void frmInsert::cmdAddValue_Click() {
    // AddValue drops an empty value; confirming it would report a value that
    // was never stored, so an empty box is stopped like every other "+".
    // A value of blanks is not empty and goes through.
    if (txtValue->text().isEmpty()) return;
    // The value is passed as text with type dtString whatever was typed, so 42 goes in as the
    // string "42" and not as a number.
    m_clsINSERT->AddValue(SqlValue(txtValue->text().toStdString()), dtString, false);
    ShowMessage(this, QStringLiteral("Value added."));
}

void frmInsert::cmdBuildSQL_Click() {
    // Replaces the text shown before. fromStdString reads UTF-8, matching the toStdString calls
    // that filled the builder, so non-ASCII names and values are converted consistently.
    txtSQL->setPlainText(QString::fromStdString(m_clsINSERT->BuildINSERT()));
}

void frmInsert::cmdClearSQL_Click() {
    // Only the statement box is emptied here; the table, column and value boxes keep their text
    // for the next statement.
    txtSQL->setPlainText(QString());
    m_clsINSERT->ClearSQL();
}

}  // namespace tolvane::demo
