// The fixture of the SQLite round trips that run every statement both ways:
// a connection in memory with a sqlite::StatementCache on it, the literal
// build run through sqlite::Run and the build with parameters through the
// cache.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <tolvane/SqliteBinding.h>
#include "DbTestSupport.h"
#include "SqliteDb.h"

namespace tolvane::dbtest {

class SqliteCachedDb : public ::testing::Test {
  protected:
    void SetUp() override {
        // RETURNING came with SQLite 3.35, upserts and NULLS FIRST before it.
        ASSERT_GE(sqlite3_libversion_number(), 3035000) << "no RETURNING before SQLite 3.35";
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        cache_ = std::make_unique<sqlite::StatementCache>(db_);
    }
    // The cache goes first: its statements must be finalized before the
    // connection closes.
    void TearDown() override {
        cache_.reset();
        sqlite3_close(db_);
    }

    Result Run(const SqlStatement& st) { return RunStatement(db_, st); }
    Result RunCached(const SqlStatement& st) {
        return Collect([&](const auto& onRow) { return cache_->Run(st, onRow); });
    }
    auto Querier() {
        return [this](const std::string& sql) { return Run(SqlStatement{sql, {}}); };
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<sqlite::StatementCache> cache_;
};

// The same, for a test of each way.
class SqliteBothWays : public SqliteCachedDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, SqlDialect::SQLite, w); };
    }
    // A literal through sqlite::Run, a statement with parameters through
    // the cache.
    auto Runner() {
        return [this](const SqlStatement& st) {
            return way() == Way::Parameters ? RunCached(st) : Run(st);
        };
    }
};

}  // namespace tolvane::dbtest
