// The SELECT demo window, driven through its controls.
#include "frmSelect.h"

#include "DemoTestSupport.h"

#include <QtTest>

using namespace demotest;
using tolvane::demo::frmSelect;

// Checks the SELECT window's layout, its state after loading, and the messages and SQL text its
// buttons give. Qt Test calls a _data slot before the slot it is named after and runs that slot
// once per row, so the tables hold the cases and the slot bodies only pass the window type to a
// shared template. A button row gives the steps, the messages expected from them and the exact
// statement text. Blanks in that text count, because an empty part still leaves the blanks around
// it.
class frmSelectTest : public QObject {
    Q_OBJECT

  private slots:
    // The point given to StatementControls is a literal of this window, 14, 244 here against 14,
    // 240 in the UPDATE window, so moving the rows above does not move those controls along.
    void controls_data() {
        AddControlRows(
            {
                {"Label1", "QLabel", "Select column:", {12, 20, 69, 13}},
                {"cmbField", "QComboBox", "", {98, 16, 153, 21}},
                {"cmdAddColumn", "QPushButton", "+", {260, 16, 33, 21}},
                {"Label2", "QLabel", "Table name:", {22, 52, 59, 13}},
                {"cmbTable", "QComboBox", "", {98, 48, 153, 21}},
                {"cmdAddTable", "QPushButton", "+", {260, 48, 33, 21}},
                {"Label7", "QLabel", "Select field:", {24, 104, 56, 13}},
                {"cmbColumn", "QComboBox", "", {98, 100, 153, 21}},
                {"Label4", "QLabel", "Operator:", {33, 136, 48, 13}},
                {"cmbOperator", "QComboBox", "", {98, 132, 73, 21}},
                {"Label5", "QLabel", "Value:", {48, 168, 30, 13}},
                {"txtValue", "QLineEdit", "", {96, 164, 153, 21}},
                {"cmdAddCondition", "QPushButton", "+", {260, 164, 33, 21}},
                {"Label8", "QLabel", "Order field:", {24, 216, 55, 13}},
                {"cmbOrderField", "QComboBox", "", {98, 212, 153, 21}},
                {"cmdAddOrder", "QPushButton", "+", {260, 212, 33, 21}},
            },
            StatementControls({14, 244}));
    }
    void controls() { CheckControl<frmSelect>(); }

    // The order box is written out here because the UPDATE window has none, while the other four
    // boxes come from helpers both windows use. Many button rows rely on this state instead of
    // setting every box themselves.
    void loadPresetsEveryBox() {
        CheckLoadState<frmSelect>(
            {
                FieldBox(),
                TableBox(),
                ConditionColumnBox(),
                OperatorBox(),
                {"cmbOrderField", true, FieldItems(), "Field_1", -1},
            },
            {"txtValue"});
    }

    void buttons_data() {
        const QString empty = "SELECT  FROM ";
        // The columns must exist before the first newRow. Each row then streams its values in
        // column order and with the exact column type, which is why a row without messages still
        // passes QStringList{}.
        AddStepColumns(empty);
        QTest::newRow("column") << QStringList{"click cmdAddColumn"} << QStringList{"Column added."}
                                << "SELECT Field_1 FROM ";
        // Two blanks follow SELECT because the column list between them is empty. The table name
        // brings a trailing blank of its own.
        QTest::newRow("table") << QStringList{"click cmdAddTable"} << QStringList{"Table added."}
                               << "SELECT  FROM Table_A ";
        // An empty value is written without quotes, so the text ends at the blank after the equals
        // sign.
        QTest::newRow("condition right after load: Field_1, =, empty value")
            << QStringList{"click cmdAddCondition"} << QStringList{"Condition added."}
            << "SELECT  FROM  WHERE Field_1 = ";
        QTest::newRow("order column carries no direction")
            << QStringList{"click cmdAddOrder"} << QStringList{"Order added."}
            << "SELECT  FROM  ORDER BY Field_1";
        // The table is clicked before the column, yet the text has the column first: clause order
        // does not follow click order. Of the two blanks before WHERE, one ends the table name and
        // the other opens the clause.
        QTest::newRow("table, column and condition abc")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "type txtValue=abc",
                           "click cmdAddCondition"}
            << QStringList{"Table added.", "Column added.", "Condition added."}
            << "SELECT Field_1 FROM Table_A  WHERE Field_1 = 'abc'";
        // The item reads NOT NULL but the statement says IS NOT NULL, so the text comes from the
        // code and not from the item's label.
        QTest::newRow("picked NOT NULL passes code 9")
            << QStringList{"pick cmbOperator=NOT NULL", "type txtValue=x", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 IS NOT NULL 'x'";
        QTest::newRow("picked LIKE passes code 7")
            << QStringList{"pick cmbOperator=LIKE", "type txtValue=ab%", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 LIKE 'ab%'";
        // Code 0 writes no operator and no blanks, so 'abc' follows Field_1 directly. Typing the
        // exact text of a list item does not count as picking it.
        QTest::newRow("typed LIKE passes code 0")
            << QStringList{"type cmbOperator=LIKE", "type txtValue=abc", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1'abc'";
        QTest::newRow("typed LIKE and Enter still passes code 0")
            << QStringList{"type cmbOperator=LIKE", "enter cmbOperator", "type txtValue=abc",
                           "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1'abc'";
        // The step's first equals sign ends the control name and the second is the text typed.
        // With code 0 and an empty value, nothing follows Field_1, although the typed text matches
        // the operator preset on load.
        QTest::newRow("typing after a pick forgets the pick")
            << QStringList{"pick cmbOperator=LIKE", "type cmbOperator==", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1";
        QTest::newRow("a pick after typing counts")
            << QStringList{"type cmbOperator=xyz", "pick cmbOperator=<>", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 <> ";
        // The box starts at = and the next item is <=, so a key press counts as a pick just as the
        // mouse does.
        QTest::newRow("the Down key picks the next item")
            << QStringList{"down cmbOperator", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 <= ";
        QTest::newRow("condition column as picked")
            << QStringList{"pick cmbColumn=Field_3", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_3 = ";
        // The first condition keeps 'a' after the box changes to b, and the two are joined by AND
        // in click order.
        QTest::newRow("value is read at each click")
            << QStringList{"type txtValue=a", "click cmdAddCondition", "type txtValue=b",
                           "click cmdAddCondition"}
            << QStringList{"Condition added.", "Condition added."}
            << "SELECT  FROM  WHERE Field_1 = 'a' AND Field_1 = 'b'";
        // A refused click shows in two ways: the message list stays empty and the text equals that
        // of an untouched window.
        QTest::newRow("emptied column box: nothing")
            << QStringList{"type cmbField=", "click cmdAddColumn"} << QStringList{} << empty;
        QTest::newRow("emptied table box: nothing")
            << QStringList{"type cmbTable=", "click cmdAddTable"} << QStringList{} << empty;
        QTest::newRow("emptied operator box: nothing")
            << QStringList{"type cmbOperator=", "type txtValue=x", "click cmdAddCondition"}
            << QStringList{} << empty;
        // This row removes the selection instead of erasing text, and the preset operator alone is
        // not enough to add a condition.
        QTest::newRow("no condition column: nothing")
            << QStringList{"unselect cmbColumn", "click cmdAddCondition"} << QStringList{} << empty;
        QTest::newRow("emptied order box: nothing")
            << QStringList{"type cmbOrderField=", "click cmdAddOrder"} << QStringList{} << empty;
        // Only an empty string is refused, and names are not trimmed. Three blanks follow FROM:
        // its own, the name, and the one after the table.
        QTest::newRow("a blank name passes unchanged")
            << QStringList{"type cmbTable= ", "click cmdAddTable"} << QStringList{"Table added."}
            << "SELECT  FROM   ";
        QTest::newRow("names outside the lists pass unchanged")
            << QStringList{"type cmbField=Kunde_Nr",   "click cmdAddColumn",
                           "type cmbTable=Zoë",        "click cmdAddTable",
                           "type cmbOrderField=Größe", "click cmdAddOrder"}
            << QStringList{"Column added.", "Table added.", "Order added."}
            << "SELECT Kunde_Nr FROM Zoë  ORDER BY Größe";
        QTest::newRow("the same entry twice")
            << QStringList{"click cmdAddColumn", "click cmdAddColumn"}
            << QStringList{"Column added.", "Column added."} << "SELECT Field_1, Field_1 FROM ";
        // Four messages for six clicks: cmdBuildSQL and cmdClearSQL report none here. The table
        // goes too, unlike in the UPDATE window.
        QTest::newRow("Clear SQL empties every list")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "click cmdAddCondition",
                           "click cmdAddOrder", "click cmdBuildSQL",  "click cmdClearSQL"}
            << QStringList{"Table added.", "Column added.", "Condition added.", "Order added."}
            << empty;
        // Nothing of junk may remain, so a build has to overwrite txtSQL and not append to it.
        QTest::newRow("Build SQL replaces typed SQL text")
            << QStringList{"type txtSQL=junk", "click cmdAddTable"} << QStringList{"Table added."}
            << "SELECT  FROM Table_A ";
    }
    void buttons() { CheckSteps<frmSelect>(); }
};

// The class is declared in a .cpp file, so its moc output has to be included below it, or the
// Q_OBJECT members would stay undefined at link time.
QTEST_MAIN(frmSelectTest)
#include "frmSelectTest.moc"
