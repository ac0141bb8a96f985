// The UPDATE demo window, driven through its controls.
#include "frmUpdate.h"

#include "DemoTestSupport.h"

#include <QtTest>

using namespace demotest;
using tolvane::demo::frmUpdate;

// Drives the UPDATE window through the same three checks as the SELECT window: layout, state after
// loading, and the result of button steps. The differences lie in the data. A SET entry takes its
// value from txtNewValue and a condition from txtValue, and both kinds of entry are written with
// the table name and a dot before the column. Most texts therefore depend on whether a table was
// added, and rows without one show a bare dot.
class frmUpdateTest : public QObject {
    Q_OBJECT

  private slots:
    // One button at height 32 serves both cmbField at 16 and txtNewValue at 44, as a SET entry
    // needs the two together. The two labels reading Value: are told apart by object name, Label8
    // for the new value and Label5 for the condition.
    void controls_data() {
        AddControlRows(
            {
                {"Label1", "QLabel", "Select column:", {12, 20, 69, 13}},
                {"cmbField", "QComboBox", "", {98, 16, 153, 21}},
                {"cmdAddColumn", "QPushButton", "+", {260, 32, 33, 21}},
                {"Label8", "QLabel", "Value:", {48, 48, 30, 13}},
                {"txtNewValue", "QLineEdit", "", {98, 44, 153, 21}},
                {"Label2", "QLabel", "Table name:", {22, 88, 59, 13}},
                {"cmbTable", "QComboBox", "", {98, 84, 153, 21}},
                {"cmdAddTable", "QPushButton", "+", {260, 84, 33, 21}},
                {"Label7", "QLabel", "Select field:", {24, 136, 56, 13}},
                {"cmbColumn", "QComboBox", "", {98, 132, 153, 21}},
                {"Label4", "QLabel", "Operator:", {33, 168, 48, 13}},
                {"cmbOperator", "QComboBox", "", {98, 164, 73, 21}},
                {"Label5", "QLabel", "Value:", {48, 200, 30, 13}},
                {"txtValue", "QLineEdit", "", {98, 196, 153, 21}},
                {"cmdAddCondition", "QPushButton", "+", {260, 196, 33, 21}},
            },
            StatementControls({14, 240}));
    }
    void controls() { CheckControl<frmUpdate>(); }

    // Both line edits are listed apart from the combo boxes, and the rows below count on them
    // being empty until a step types into them.
    void loadPresetsEveryBox() {
        CheckLoadState<frmUpdate>(
            {
                FieldBox(),
                TableBox(),
                ConditionColumnBox(),
                OperatorBox(),
            },
            {"txtNewValue", "txtValue"});
    }

    void buttons_data() {
        // The trailing blank belongs to the keyword, so a statement without a table still ends in
        // it.
        const QString empty = "UPDATE ";
        AddStepColumns(empty);
        QTest::newRow("table") << QStringList{"click cmdAddTable"} << QStringList{"Table added."}
                               << "UPDATE Table_A";
        // The empty new value does not block the entry, unlike an empty column name. Two blanks
        // stand before SET because the table name between them is empty, and the same empty name
        // leaves the dot before Field_1.
        QTest::newRow("SET entry with an empty new value is stored")
            << QStringList{"click cmdAddColumn"} << QStringList{"Column added."}
            << "UPDATE  SET .Field_1 = ";
        QTest::newRow("condition right after load: Field_1, =, empty value")
            << QStringList{"click cmdAddCondition"} << QStringList{"Condition added."}
            << "UPDATE  WHERE .Field_1 = ";
        // Different texts in the two boxes would reveal a mix-up: new must appear after SET and
        // old after WHERE. Both columns carry the prefix Table_A.
        QTest::newRow("each value box feeds its own entry")
            << QStringList{"type txtNewValue=new", "type txtValue=old", "click cmdAddTable",
                           "click cmdAddColumn", "click cmdAddCondition"}
            << QStringList{"Table added.", "Column added.", "Condition added."}
            << "UPDATE Table_A SET Table_A.Field_1 = 'new' WHERE Table_A.Field_1 = 'old'";
        // The value box is left empty, so the text ends with the blank that follows the operator.
        QTest::newRow("picked NOT NULL passes code 9")
            << QStringList{"click cmdAddTable", "pick cmbOperator=NOT NULL",
                           "click cmdAddCondition"}
            << QStringList{"Table added.", "Condition added."}
            << "UPDATE Table_A WHERE Table_A.Field_1 IS NOT NULL ";
        QTest::newRow("typed LIKE passes code 0")
            << QStringList{"click cmdAddTable", "type cmbOperator=LIKE", "type txtValue=x",
                           "click cmdAddCondition"}
            << QStringList{"Table added.", "Condition added."}
            << "UPDATE Table_A WHERE Table_A.Field_1'x'";
        // Enter on typed text does not turn it into a pick. Code 0 adds no operator and the empty
        // value adds nothing, so the statement ends at the column name.
        QTest::newRow("typed LIKE and Enter still passes code 0")
            << QStringList{"click cmdAddTable", "type cmbOperator=LIKE", "enter cmbOperator",
                           "click cmdAddCondition"}
            << QStringList{"Table added.", "Condition added."}
            << "UPDATE Table_A WHERE Table_A.Field_1";
        // SET and WHERE use separate column boxes, and Field_9 and Field_4 must not change places.
        // The new value 1 is quoted like any text, while the untouched condition value stays
        // empty.
        QTest::newRow("picked column, typed SET column")
            << QStringList{"type cmbField=Field_9", "type txtNewValue=1", "pick cmbColumn=Field_4",
                           "click cmdAddTable",     "click cmdAddColumn", "click cmdAddCondition"}
            << QStringList{"Table added.", "Column added.", "Condition added."}
            << "UPDATE Table_A SET Table_A.Field_9 = '1' WHERE Table_A.Field_4 = ";
        // A filled value box does not make up for the missing column name, so x is not stored.
        QTest::newRow("emptied column box: nothing")
            << QStringList{"type cmbField=", "type txtNewValue=x", "click cmdAddColumn"}
            << QStringList{} << empty;
        QTest::newRow("emptied table box: nothing")
            << QStringList{"type cmbTable=", "click cmdAddTable"} << QStringList{} << empty;
        QTest::newRow("emptied operator box: nothing")
            << QStringList{"type cmbOperator=", "click cmdAddCondition"} << QStringList{} << empty;
        // The operator is still preset here, so the missing column alone stops the click.
        QTest::newRow("no condition column: nothing")
            << QStringList{"unselect cmbColumn", "click cmdAddCondition"} << QStringList{} << empty;
        // The second blank is the name itself. Unlike the SELECT text, no blank is added after the
        // table.
        QTest::newRow("a blank table name passes unchanged")
            << QStringList{"type cmbTable= ", "click cmdAddTable"} << QStringList{"Table added."}
            << "UPDATE  ";
        // Clearing drops the SET entries and conditions but leaves the table, so the expected text
        // is UPDATE Table_A and not the empty statement. The build and clear clicks add no
        // message.
        QTest::newRow("Clear SQL keeps the table")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "click cmdAddCondition",
                           "click cmdBuildSQL", "click cmdClearSQL"}
            << QStringList{"Table added.", "Column added.", "Condition added."} << "UPDATE Table_A";
    }
    void buttons() { CheckSteps<frmUpdate>(); }
};

// QTEST_MAIN supplies main() with the application object that widgets need before a window can be
// created.
QTEST_MAIN(frmUpdateTest)
#include "frmUpdateTest.moc"
