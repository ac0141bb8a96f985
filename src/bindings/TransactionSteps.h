// What the Transaction guards and RunInTransaction of the helpers share,
// written once over the steps of an engine: when a guard begins, what its
// Commit refuses, and the runs of RunInTransaction. Private to the helpers;
// not installed.
//
// An Engine gives, for its connection type:
//   using Connection = sqlite3*;
//   static constexpr const char* kNoConnection   the helper's reason for null
//   static constexpr int kRefusalCode            RunResult::code of a refusal
//   static bool InTransaction(Connection)        a transaction is open on it
//   static RunResult Begin(Connection)           BEGIN
//   static RunResult Commit(Connection)          COMMIT
//   static void Rollback(Connection) noexcept    ROLLBACK of what is open
//   static bool Retryable(const RunResult&)      a conflict a new run can cure
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <tolvane/RunResult.h>

namespace tolvane::detail {

inline constexpr const char* kAlreadyInTransaction =
    "the connection is already in a transaction, which this guard leaves alone";
inline constexpr const char* kTransactionEnded =
    "the transaction has already ended: Commit was called";
inline constexpr const char* kTransactionGone =
    "the transaction was ended by a statement run in it (a COMMIT, a ROLLBACK, or a failure "
    "the engine rolled it back for); nothing was committed";

template <class Engine>
struct TransactionSteps {
    using Connection = typename Engine::Connection;

    static RunResult Refusal(const char* why) {
        RunResult r;
        r.error = why;
        r.code = Engine::kRefusalCode;
        return r;
    }

    // The guard's constructor: true when BEGIN ran, else why not in refusal.
    static bool Begin(Connection conn, RunResult& refusal) {
        if (conn == nullptr) {
            refusal = Refusal(Engine::kNoConnection);
            return false;
        }
        // BEGIN would warn (PostgreSQL), fail (SQLite) or commit the open
        // transaction (MySQL): the guard begins nothing, and ends nothing.
        if (Engine::InTransaction(conn)) {
            refusal = Refusal(kAlreadyInTransaction);
            return false;
        }
        RunResult begun = Engine::Begin(conn);
        if (begun) return true;
        refusal = std::move(begun);
        return false;
    }

    // The guard's Commit: the transaction ends here whatever happens, what
    // a failed COMMIT leaves open rolled back.
    static RunResult Commit(Connection conn, bool began, bool& open, const RunResult& refusal) {
        if (!began) return refusal;
        if (!open) return Refusal(kTransactionEnded);
        open = false;
        if (!Engine::InTransaction(conn)) return Refusal(kTransactionGone);
        RunResult committed = Engine::Commit(conn);
        if (!committed) Engine::Rollback(conn);
        return committed;
    }

    // The runs of RunInTransaction: each in a guard of its own, which rolls
    // back what it did not commit when the run ends, an exception of work
    // included.
    template <class Guard>
    static RunResult Runs(Connection conn, const std::function<RunResult(Connection)>& work,
                          int attempts) {
        for (int run = 1;; ++run) {
            Guard transaction(conn);
            // A guard that did not begin gives its reason through Commit.
            RunResult result = transaction ? work(conn) : transaction.Commit();
            if (transaction && result) {
                RunResult committed = transaction.Commit();
                if (committed) return result;
                result = std::move(committed);
            }
            if (run >= attempts || !Engine::Retryable(result)) return result;
        }
    }
};

}  // namespace tolvane::detail
