// libbz2 built for Windows without its stdio layer calls bz_internal_error on a fault of its
// own: the process ends at once with status 3, saying nothing, even where another thread holds
// a lock of the C runtime, as a decoding thread stopped anywhere may.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

// libbz2 declares it in its private header alone.
extern "C" void bz_internal_error(int errcode);

namespace {

// Where the process is still there after this, it hangs: the test ends it with another status.
constexpr DWORD HANG_MILLISECONDS = 10000;
constexpr UINT HUNG_STATUS = 99;

DWORD WINAPI hold_stdout(void* held) {
    _lock_file(stdout);
    SetEvent(static_cast<HANDLE>(held));
    Sleep(INFINITE);
    return 0;
}

DWORD WINAPI end_a_hung_process(void*) {
    Sleep(HANG_MILLISECONDS);
    TerminateProcess(GetCurrentProcess(), HUNG_STATUS);
    return 0;
}

void fault_while_stdout_is_held() {
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, hold_stdout, held, 0, nullptr);
    WaitForSingleObject(held, INFINITE);
    CreateThread(nullptr, 0, end_a_hung_process, nullptr, 0, nullptr);
    bz_internal_error(1007);
}

TEST(Libbz2FaultTest, EndsTheProcessAtOnceWithStatusThree) {
    EXPECT_EXIT(fault_while_stdout_is_held(), testing::ExitedWithCode(3), "^$");
}

}  // namespace
