// Must not compile under -Werror=unused-result: a RunResult dropped unread,
// from a function that does not mark its own result. RunResult is
// [[nodiscard]] itself, so that every helper's Run, and a caller's own
// function returning one, is covered.
#include <tolvane/RunResult.h>

tolvane::RunResult Ran() {
    return {};
}

int main() {
    Ran();
}
