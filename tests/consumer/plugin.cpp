// A caller's own shared library that uses Tolvane inside: linking the static
// libtolvane.a into it needs position-independent code, and an exception
// thrown inside a shared libtolvane.so must be caught here by its type.
// Includes the headers by their plain names, as existing callers do.
#include <iostream>

#include <tolvane/clsINSERT.h>
#include <tolvane/clsUPDATE.h>

extern "C" __attribute__((visibility("default"))) int consumer_plugin_run() {
    using namespace tolvane;

    clsUPDATE update;
    update.AddTable("accounts", "a");
    update.AddUpdateColumn("balance", 1234.5, dtNumber);
    update.AddConditionColumn("id", opEqual, 42, dtNumber);
    std::cout << update.BuildUPDATE() << '\n';

    clsINSERT insert;
    try {
        insert.AddValue(SqlValue::Null());
        std::cout << "AddValue of a null did not throw\n";
        return 1;
    } catch (const SqlRenderError&) {
        std::cout << "AddValue of a null throws SqlRenderError\n";
    }
    return 0;
}
