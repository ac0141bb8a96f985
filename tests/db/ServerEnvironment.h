// One scratch server for the whole test program, started before the first
// test and stopped after the last.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>

namespace tolvane::dbtest {

// A server that cannot start is not fatal here: a failure in an
// environment's SetUp would only mark the tests as skipped, so the reason is
// kept and every test fails with it instead.
template <class Server>
class ServerEnvironment : public ::testing::Environment {
  public:
    static Server* server() { return server_.get(); }
    static const std::string& startError() { return startError_; }

    void SetUp() override {
        try {
            server_ = Server::Start();
        } catch (const std::exception& e) {
            startError_ = e.what();
        }
    }
    void TearDown() override { server_.reset(); }

  private:
    static inline std::unique_ptr<Server> server_;
    static inline std::string startError_;
};

}  // namespace tolvane::dbtest
