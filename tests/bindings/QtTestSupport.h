// What the tests of tolvane::qt share: the QCoreApplication that Qt's SQL
// drivers need to load, connections of their own, and running a text with
// QSqlQuery::exec alone, the helper not involved, to see what the engine
// holds.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::qttest {

// Each test program registers it once:
//   ::testing::AddGlobalTestEnvironment(new CoreApplication);
// No GUI: QtSql needs a QCoreApplication only.
class CoreApplication : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tolvane-qt-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QCoreApplication> app_;
};

inline std::string Std(const QString& s) {
    return s.toStdString();
}

// A database connection of its own name, closed and removed when the object
// goes; every QSqlQuery on it must be gone by then.
class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (name_.isEmpty()) return;
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    // Opens a connection of the driver; `configure` sets its host, port,
    // user and database before it opens. The Debian package of each driver
    // is named when it is missing.
    ::testing::AssertionResult Open(const char* driver,
                                    const std::function<void(QSqlDatabase&)>& configure = {}) {
        if (!QSqlDatabase::isDriverAvailable(QString::fromLatin1(driver))) {
            const std::string d = driver;
            const char* package = d == "QSQLITE" ? "libqt6sql6-sqlite"
                                  : d == "QPSQL" ? "libqt6sql6-psql"
                                                 : "libqt6sql6-mysql";
            return ::testing::AssertionFailure()
                   << "the Qt SQL driver " << driver << " is not installed (apt-get install "
                   << package << ", or scripts/install-deps test)";
        }
        static int serial = 0;
        name_ = QString::fromLatin1("tolvane-test-%1").arg(++serial);
        db_ = QSqlDatabase::addDatabase(QString::fromLatin1(driver), name_);
        if (configure) configure(db_);
        if (!db_.open())
            return ::testing::AssertionFailure()
                   << driver << " does not open: " << Std(db_.lastError().text());
        return ::testing::AssertionSuccess();
    }

    QSqlDatabase& db() { return db_; }

  private:
    QString name_;
    QSqlDatabase db_;
};

// One text run with QSqlQuery::exec, numbers read at their full precision.
struct Result {
    bool ok = false;
    std::string error;
    std::vector<std::vector<std::string>> rows;  // NULL reads as "<null>"
};

inline Result Exec(const QSqlDatabase& db, const std::string& sql) {
    Result r;
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    r.ok = q.exec(QString::fromStdString(sql));
    if (!r.ok) {
        r.error = Std(q.lastError().text());
        return r;
    }
    while (q.next()) {
        auto& row = r.rows.emplace_back();
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row.push_back(record.isNull(i) ? "<null>" : Std(record.value(i).toString()));
    }
    return r;
}

// The first column of every row of a text that must run.
inline std::vector<std::string> Column(const QSqlDatabase& db, const std::string& sql) {
    const Result r = Exec(db, sql);
    EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    std::vector<std::string> out;
    for (const auto& row : r.rows)
        out.push_back(row.empty() ? "" : row[0]);
    return out;
}

}  // namespace tolvane::qttest
