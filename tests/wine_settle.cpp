// Linked into every test program of the Windows leg.
//
// GoogleTest on Windows starts a watcher thread the first time a thread
// uses its thread-local storage (GoogleMock does on its first expectation).
// Under Wine a process that exits while such a thread is still starting can
// be killed in Wine's own teardown, after every test has passed. A short
// program reaches its exit that early; a pause after the last test lets the
// thread finish starting first.
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

namespace {

class LetThreadsStart : public ::testing::Environment {
public:
    void TearDown() override { Sleep(250); }
};

::testing::Environment* const kLetThreadsStart = ::testing::AddGlobalTestEnvironment(new LetThreadsStart);

}  // namespace
#endif
