// Prints one statement of each builder; the check compares them with
// expected.txt. Includes the headers the usual way, <tolvane/...>. Each
// statement is built from a copy of its builder, whose copy constructor the
// program compiles itself: what it calls must be exported by a shared
// library.
#include <iostream>
#include <utility>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

int main() {
    using namespace tolvane;

    clsINSERT insert;
    insert.AddTable("t");
    insert.AddColumn("a");
    insert.AddColumn("b");
    insert.AddValue("x");
    insert.AddValue("5", dtNumber);
    const clsINSERT insertCopy(insert);
    std::cout << insertCopy.BuildINSERT() << '\n';

    clsSELECT select;
    select.AddTable("Table_A", "a");
    select.AddTable("Table_B", "b");
    select.AddSelectColumn("Field_1", "Table_A");
    select.AddSelectColumn("Field_2", "", "F2", "b");
    select.AddConditionColumn("Field_1", opEqual, "X", dtString, false, "", "Table_A");
    select.AddOrderColumn("Field_2", "", "", "b", soDescending);
    const clsSELECT selectCopy(select);
    std::cout << selectCopy.BuildSELECT() << '\n';

    clsUPDATE update;
    update.AddTable("Table_A");
    update.AddUpdateColumn("Field_1", "abc");
    update.AddUpdateColumn("Field_2", 5, dtNumber);
    update.AddConditionColumn("Field_3", opEqual, "x");
    update.AddConditionColumn("Field_4", opGreater, 10, dtNumber);
    const clsUPDATE updateCopy(update);
    std::cout << updateCopy.BuildUPDATE() << '\n';

    // Copied, assigned over another and moved before it builds.
    clsDELETE deleteFirst;
    deleteFirst.AddTable("t");
    deleteFirst.AddConditionColumn("id", opEqual, 42, dtNumber);
    clsDELETE deleteCopy(deleteFirst);
    clsDELETE deleteAssigned;
    deleteAssigned.AddTable("other");
    deleteAssigned = deleteCopy;
    const clsDELETE deleteMoved(std::move(deleteAssigned));
    std::cout << deleteMoved.BuildDELETE() << '\n';
}
