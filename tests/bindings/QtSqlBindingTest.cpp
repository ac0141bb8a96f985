#include <gtest/gtest.h>
#include <tolvane/QtSqlBinding.h>
TEST(QtStub, Links) { EXPECT_FALSE(tolvane::qt::DialectOf(QSqlDatabase())); }
