// The SELECT demo window, driven through its controls.
#include "frmSelect.h"

#include "DemoTestSupport.h"

#include <QtTest>

using namespace demotest;
using tolvane::demo::DemoComboBox;
using tolvane::demo::frmSelect;

class frmSelectTest : public QObject {
    Q_OBJECT

  private slots:
    void controls_data() {
        AddControlColumns();
        auto row = [](const char* name, const char* kind, const char* caption, QRect geometry) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromUtf8(caption) << geometry;
        };
        row("Label1", "QLabel", "Select column:", {12, 20, 69, 13});
        row("cmbField", "QComboBox", "", {98, 16, 153, 21});
        row("cmdAddColumn", "QPushButton", "+", {260, 16, 33, 21});
        row("Label2", "QLabel", "Table name:", {22, 52, 59, 13});
        row("cmbTable", "QComboBox", "", {98, 48, 153, 21});
        row("cmdAddTable", "QPushButton", "+", {260, 48, 33, 21});
        row("Label7", "QLabel", "Select field:", {24, 104, 56, 13});
        row("cmbColumn", "QComboBox", "", {98, 100, 153, 21});
        row("Label4", "QLabel", "Operator:", {33, 136, 48, 13});
        row("cmbOperator", "QComboBox", "", {98, 132, 73, 21});
        row("Label5", "QLabel", "Value:", {48, 168, 30, 13});
        row("txtValue", "QLineEdit", "", {96, 164, 153, 21});
        row("cmdAddCondition", "QPushButton", "+", {260, 164, 33, 21});
        row("Label8", "QLabel", "Order field:", {24, 216, 55, 13});
        row("cmbOrderField", "QComboBox", "", {98, 212, 153, 21});
        row("cmdAddOrder", "QPushButton", "+", {260, 212, 33, 21});
        row("Label3", "QLabel", "SQL statement:", {14, 244, 75, 13});
        row("txtSQL", "QPlainTextEdit", "", {12, 264, 309, 77});
        row("cmdClearSQL", "QPushButton", "Clear SQL", {35, 352, 101, 29});
        row("cmdBuildSQL", "QPushButton", "Build SQL", {203, 352, 101, 29});
        row("Label6", "QLabel", tolvane::demo::CreditText().toUtf8().constData(),
            {159, 392, 164, 13});
    }
    void controls() {
        frmSelect window;
        CheckControl(&window);
    }

    void loadPresetsEveryBox() {
        frmSelect window;
        const QStringList fields{"Field_1", "Field_2", "Field_3", "Field_4"};
        CheckBoxPresets(&window,
                        {
                            {"cmbField", true, fields, "Field_1"},
                            {"cmbTable", true, {"Table_A", "Table_B", "Table_C"}, "Table_A"},
                            {"cmbColumn", false, fields, "Field_1"},
                            {"cmbOperator",
                             true,
                             {"=", "<=", ">=", "<", ">", "<>", "LIKE", "NULL", "NOT NULL"},
                             "="},
                            {"cmbOrderField", true, fields, "Field_1"},
                        });
        if (QTest::currentTestFailed()) return;
        QCOMPARE(Control<DemoComboBox>(&window, "cmbColumn")->ListIndex(), 0);
        QCOMPARE(Control<DemoComboBox>(&window, "cmbOperator")->ListIndex(), 0);
        QVERIFY(Control<QLineEdit>(&window, "txtValue")->text().isEmpty());
        QVERIFY(SqlText(&window).isEmpty());
    }

    void buttons_data() {
        AddStepColumns();
        const QString empty = "SELECT  FROM ";
        QTest::newRow("build right after load") << QStringList{} << QStringList{} << empty;
        QTest::newRow("column") << QStringList{"click cmdAddColumn"} << QStringList{"Column added."}
                                << "SELECT Field_1 FROM ";
        QTest::newRow("table") << QStringList{"click cmdAddTable"} << QStringList{"Table added."}
                               << "SELECT  FROM Table_A ";
        QTest::newRow("condition right after load: Field_1, =, empty value")
            << QStringList{"click cmdAddCondition"} << QStringList{"Condition added."}
            << "SELECT  FROM  WHERE Field_1 = ";
        QTest::newRow("order column carries no direction")
            << QStringList{"click cmdAddOrder"} << QStringList{"Order added."}
            << "SELECT  FROM  ORDER BY Field_1";
        QTest::newRow("table, column and condition abc")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "type txtValue=abc",
                           "click cmdAddCondition"}
            << QStringList{"Table added.", "Column added.", "Condition added."}
            << "SELECT Field_1 FROM Table_A  WHERE Field_1 = 'abc'";
        QTest::newRow("picked NOT NULL passes code 9")
            << QStringList{"pick cmbOperator=NOT NULL", "type txtValue=x", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 IS NOT NULL 'x'";
        QTest::newRow("picked LIKE passes code 7")
            << QStringList{"pick cmbOperator=LIKE", "type txtValue=ab%", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 LIKE 'ab%'";
        QTest::newRow("typed LIKE passes code 0")
            << QStringList{"type cmbOperator=LIKE", "type txtValue=abc", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1'abc'";
        QTest::newRow("typed LIKE and Enter still passes code 0")
            << QStringList{"type cmbOperator=LIKE", "enter cmbOperator", "type txtValue=abc",
                           "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1'abc'";
        QTest::newRow("typing after a pick forgets the pick")
            << QStringList{"pick cmbOperator=LIKE", "type cmbOperator==", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1";
        QTest::newRow("a pick after typing counts")
            << QStringList{"type cmbOperator=xyz", "pick cmbOperator=<>", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 <> ";
        QTest::newRow("the Down key picks the next item")
            << QStringList{"down cmbOperator", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_1 <= ";
        QTest::newRow("condition column as picked")
            << QStringList{"pick cmbColumn=Field_3", "click cmdAddCondition"}
            << QStringList{"Condition added."} << "SELECT  FROM  WHERE Field_3 = ";
        QTest::newRow("value is read at each click")
            << QStringList{"type txtValue=a", "click cmdAddCondition", "type txtValue=b",
                           "click cmdAddCondition"}
            << QStringList{"Condition added.", "Condition added."}
            << "SELECT  FROM  WHERE Field_1 = 'a' AND Field_1 = 'b'";
        QTest::newRow("emptied column box: nothing")
            << QStringList{"type cmbField=", "click cmdAddColumn"} << QStringList{} << empty;
        QTest::newRow("emptied table box: nothing")
            << QStringList{"type cmbTable=", "click cmdAddTable"} << QStringList{} << empty;
        QTest::newRow("emptied operator box: nothing")
            << QStringList{"type cmbOperator=", "type txtValue=x", "click cmdAddCondition"}
            << QStringList{} << empty;
        QTest::newRow("no condition column: nothing")
            << QStringList{"unselect cmbColumn", "click cmdAddCondition"} << QStringList{} << empty;
        QTest::newRow("emptied order box: nothing")
            << QStringList{"type cmbOrderField=", "click cmdAddOrder"} << QStringList{} << empty;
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
        QTest::newRow("Clear SQL empties every list")
            << QStringList{"click cmdAddTable", "click cmdAddColumn", "click cmdAddCondition",
                           "click cmdAddOrder", "click cmdBuildSQL",  "click cmdClearSQL"}
            << QStringList{"Table added.", "Column added.", "Condition added.", "Order added."}
            << empty;
        QTest::newRow("Build SQL replaces typed SQL text")
            << QStringList{"type txtSQL=junk", "click cmdAddTable"} << QStringList{"Table added."}
            << "SELECT  FROM Table_A ";
    }
    void buttons() {
        frmSelect window;
        CheckSteps(&window);
    }
};

QTEST_MAIN(frmSelectTest)
#include "frmSelectTest.moc"
