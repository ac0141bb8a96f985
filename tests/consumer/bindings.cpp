// Uses each binding helper that the check asks for (TOLVANE_WITH_SQLITE,
// _POSTGRESQL, _MYSQL, _QT): its header through <tolvane/...>, its library
// through the CMake package, and the client library that the package finds
// again. Needs no server: SQLite runs in memory (its rows read through Run),
// the PostgreSQL and MySQL helpers only fill their parameter arrays, and the
// Qt helper runs on Qt's SQLite driver in memory. One line per helper, as in
// expected-bindings.txt.
#include <iostream>

#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#if TOLVANE_WITH_SQLITE
#include <tolvane/SqliteBinding.h>
#endif
#if TOLVANE_WITH_POSTGRESQL
#include <tolvane/PostgresqlBinding.h>
#endif
#if TOLVANE_WITH_MYSQL
#include <tolvane/MysqlBinding.h>
#endif
#if TOLVANE_WITH_QT
#include <QtCore/QCoreApplication>

#include <tolvane/QtSqlBinding.h>
#endif

int main(int argc, char** argv) {
    using namespace tolvane;
    clsSELECT select;
    select.AddTable("people");
    select.AddSelectColumn("name");
    select.AddConditionColumn("balance", opGreater, "1,000.5", dtNumber);
    int failures = 0;

#if TOLVANE_WITH_SQLITE
    {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE people(name TEXT, balance NUMERIC)", nullptr, nullptr,
                     nullptr);
        clsINSERT insert;
        insert.AddTable("people");
        insert.AddColumn("name");
        insert.AddColumn("balance");
        insert.AddValue("O'Brien");
        insert.AddValue("1,234.50", dtNumber);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite::Prepare(db, insert.BuildINSERTWithParameters(SqlDialect::SQLite), &stmt) !=
                SQLITE_OK ||
            sqlite3_step(stmt) != SQLITE_DONE)
            ++failures;
        sqlite3_finalize(stmt);
        // Run and its RunResult, from the installed <tolvane/RunResult.h>.
        std::cout << "sqlite:";
        const RunResult read = sqlite::Run(db, select.BuildSELECTWithParameters(SqlDialect::SQLite),
                                           [](const Row& row) { std::cout << ' ' << row.Text(0); });
        if (!read) ++failures;
        std::cout << '\n';
        sqlite3_close(db);
    }
#endif
#if TOLVANE_WITH_POSTGRESQL
    {
        const SqlStatement st = select.BuildSELECTWithParameters(SqlDialect::PostgreSQL);
        const postgresql::Parameters parameters(st);
        std::cout << "postgresql: " << st.text << " with " << parameters.count()
                  << " parameter of type " << parameters.types()[0] << '\n';
    }
#endif
#if TOLVANE_WITH_MYSQL
    {
        mysql::Binding binding(select.BuildSELECTWithParameters(SqlDialect::MySQL));
        std::cout << "mysql: " << binding.size() << " bind of buffer type "
                  << static_cast<int>(binding.binds()[0].buffer_type) << '\n';
    }
#endif
#if TOLVANE_WITH_QT
    {
        const QCoreApplication app(argc, argv);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(":memory:");
        if (!db.open()) ++failures;
        QSqlQuery query(db);
        if (!qt::Run(query, {"CREATE TABLE people(name TEXT, balance NUMERIC)", {}}) ||
            !qt::Run(query, {"INSERT INTO people VALUES('Nils', 2000)", {}}))
            ++failures;
        std::cout << "qt:";
        const RunResult read = qt::Run(
            query, select.BuildSELECTWithParameters(*qt::DialectOf(db)), [](const QSqlRecord& row) {
                std::cout << ' ' << row.value(0).toString().toStdString();
            });
        if (!read) ++failures;
        std::cout << ", " << qt::ToSqlValue(QVariant(42)).whole()->magnitude << '\n';
    }
#else
    (void)argc;
    (void)argv;
#endif
    return failures;
}
