// The fixture of the PostgreSQL round trips that run every statement both
// ways: a connection to the scratch server with a postgresql::StatementCache
// on it, the literal build run through postgresql::Run and the build with
// parameters through the cache. The server outlives a test, so each way has
// tables of its own (Suffix).
#pragma once

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <tolvane/PostgresqlBinding.h>
#include "DbTestSupport.h"
#include "PostgresqlTestSupport.h"

namespace tolvane::dbtest {

class PostgresqlCachedDb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        // No notice for each DROP TABLE IF EXISTS of a table not there yet.
        ASSERT_TRUE(Run("SET client_min_messages = warning").ok);
        cache_ = std::make_unique<postgresql::StatementCache>(conn_);
    }
    // The cache goes first: it deallocates its statements on the connection.
    void TearDown() override {
        cache_.reset();
        PQfinish(conn_);
    }

    Result Run(const SqlStatement& st) { return RunStatement(conn_, st); }
    Result Run(const std::string& sql) { return Run(SqlStatement{sql, {}}); }
    Result RunCached(const SqlStatement& st) {
        return Collect([&](const auto& onRow) { return cache_->Run(st, onRow); });
    }
    auto Querier() {
        return [this](const std::string& sql) { return Run(sql); };
    }

    PGconn* conn_ = nullptr;
    std::unique_ptr<postgresql::StatementCache> cache_;
};

// The same, for a test of each way.
class PostgresqlBothWays : public PostgresqlCachedDb, public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    [[nodiscard]] std::string Suffix() const { return way() == Way::Literal ? "_lit" : "_par"; }
    [[nodiscard]] auto Build() const {
        return [w = way()](const auto& b) { return Built(b, SqlDialect::PostgreSQL, w); };
    }
    // A literal through postgresql::Run, a statement with parameters through
    // the cache.
    auto Runner() {
        return [this](const SqlStatement& st) {
            return way() == Way::Parameters ? RunCached(st) : Run(st);
        };
    }
};

}  // namespace tolvane::dbtest
