// The INSERT demo window, driven through its controls.
#include "frmInsert.h"

#include "DemoTestSupport.h"

#include <QtTest>

using namespace demotest;
using tolvane::demo::frmInsert;

// Drives the INSERT window by mouse and keyboard and compares its controls, messages and built SQL
// with tables of expected values. Each _data slot fills a table, and Qt Test runs the slot of the
// same name once per row. Those slots hand the work to the templates in DemoTestSupport.h, which
// build a new window per row. No builder state passes from row to row, so a row has to list all
// the clicks it depends on.
class frmInsertTest : public QObject {
    Q_OBJECT

  private slots:
    void controls_data() {
        // The foot starts at y = 116, which puts the SQL box at 136, the two buttons at 224 and
        // the credit line at 264.
        AddControlRows(
            {
                {"Label1", "QLabel", "Select column:", {12, 20, 69, 13}},
                {"cmbField", "QComboBox", "", {98, 16, 153, 21}},
                {"cmdAddColumn", "QPushButton", "+", {260, 16, 33, 21}},
                {"Label2", "QLabel", "Table name:", {22, 52, 59, 13}},
                {"cmbTable", "QComboBox", "", {98, 48, 153, 21}},
                {"cmdAddTable", "QPushButton", "+", {260, 48, 33, 21}},
                {"Label5", "QLabel", "Value:", {48, 84, 30, 13}},
                {"txtValue", "QLineEdit", "", {98, 80, 153, 21}},
                {"cmdAddValue", "QPushButton", "+", {260, 80, 33, 21}},
            },
            StatementControls({12, 116}));
    }
    void controls() { CheckControl<frmInsert>(); }

    // No operator box, and so no selected position is set.
    void loadPresetsEveryBox() {
        // The lists are exhaustive: their sorted names are compared with the window's direct
        // children, so a new drop-down or value box in the window needs an entry here.
        CheckLoadState<frmInsert>(
            {
                FieldBox(),
                TableBox(),
            },
            {"txtValue"});
    }

    void buttons_data() {
        // The trailing space counts, since the SQL text is compared exactly.
        const QString empty = "INSERT INTO ";
        AddStepColumns(empty);
        QTest::newRow("table, column and value")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "type txtValue=x",
                           "click cmdAddValue"}
            << QStringList{"Table added.", "Column added.", "Value added."}
            << "INSERT INTO Table_A(Field_1) VALUES('x')";
        // An empty value box makes no call and shows no message, like the
        // guard of every other "+": AddValue would store nothing.
        QTest::newRow("empty value box: nothing")
            << QStringList{"click cmdAddValue"} << QStringList{} << empty;
        // Without a table two spaces precede VALUES: one ends "INSERT INTO ", the other begins "
        // VALUES".
        QTest::newRow("emptied value box after a value: nothing more")
            << QStringList{"type txtValue=x", "click cmdAddValue",
                           "type txtValue=", "click cmdAddValue"}
            << QStringList{"Value added."} << "INSERT INTO  VALUES('x')";
        // Perform splits a step at its first space and first equals sign, so the trailing space
        // survives as the text to type.
        QTest::newRow("a blank value is stored")
            << QStringList{"type txtValue= ", "click cmdAddValue"} << QStringList{"Value added."}
            << "INSERT INTO  VALUES(' ')";
        // The apostrophe is doubled inside the literal, and 42 gets quotes like any other text.
        QTest::newRow("values pass as typed, quoted as text")
            << QStringList{"type txtValue=O'Brien", "click cmdAddValue", "type txtValue=Zoë",
                           "click cmdAddValue",     "type txtValue=42",  "click cmdAddValue"}
            << QStringList{"Value added.", "Value added.", "Value added."}
            << "INSERT INTO  VALUES('O''Brien', 'Zoë', '42')";
        QTest::newRow("the same column twice")
            << QStringList{"click cmdAddColumn", "click cmdAddColumn"}
            << QStringList{"Column added.", "Column added."} << "INSERT INTO (Field_1, Field_1)";
        QTest::newRow("another table replaces the first")
            << QStringList{"click cmdAddTable", "pick cmbTable=Table_B", "click cmdAddTable"}
            << QStringList{"Table added.", "Table added."} << "INSERT INTO Table_B";
        QTest::newRow("emptied column box: nothing")
            << QStringList{"type cmbField=", "click cmdAddColumn"} << QStringList{} << empty;
        QTest::newRow("emptied table box: nothing")
            << QStringList{"type cmbTable=", "click cmdAddTable"} << QStringList{} << empty;
        QTest::newRow("names outside the lists pass unchanged")
            << QStringList{"type cmbTable=Kunden", "click cmdAddTable", "type cmbField=Größe",
                           "click cmdAddColumn"}
            << QStringList{"Table added.", "Column added."} << "INSERT INTO Kunden(Größe)";
        // With x in the box, a pressed "+" would report "Value added."; the empty message list
        // rules that out.
        QTest::newRow("Enter in the value box presses nothing")
            << QStringList{"type txtValue=x", "enter txtValue", "enter cmbTable"} << QStringList{}
            << empty;
        // CheckSteps builds once more after the last step, so the expected SQL shows that the
        // column and the value are gone while the table remains.
        QTest::newRow("Clear SQL keeps the table")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "type txtValue=x",
                           "click cmdAddValue", "click cmdBuildSQL",  "click cmdClearSQL"}
            << QStringList{"Table added.", "Column added.", "Value added."}
            << "INSERT INTO Table_A";
    }
    void buttons() { CheckSteps<frmInsert>(); }
};

QTEST_MAIN(frmInsertTest)
#include "frmInsertTest.moc"
