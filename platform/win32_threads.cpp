// Threads, the monitor, processors and memory from KERNEL32, which the stub imports already:
// no C runtime thread start-up, no winpthreads.
#include <windows.h>

#include <cstdlib>

#include "platform/threads.h"

struct PlatformThread {
    HANDLE handle;
    void (*body)(void*);
    void* argument;
};

namespace {

DWORD WINAPI run_thread(void* thread) {
    auto* started = static_cast<PlatformThread*>(thread);
    started->body(started->argument);
    return 0;
}

}  // namespace

PlatformThread* start_thread(void (*body)(void*), void* argument) {
    auto* thread = static_cast<PlatformThread*>(malloc(sizeof(PlatformThread)));
    if (!thread) return nullptr;
    *thread = {nullptr, body, argument};
    // msvcrt.dll is a DLL: it sets up each thread's own data when the thread first calls it, so
    // CreateThread serves as well as _beginthreadex.
    thread->handle =
        CreateThread(nullptr, THREAD_STACK_SIZE, run_thread, thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread->handle) {
        free(thread);
        return nullptr;
    }
    return thread;
}

void join_thread(PlatformThread* thread) {
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    free(thread);
}

struct Monitor {
    SRWLOCK lock;
    CONDITION_VARIABLE condition;
};

Monitor* create_monitor() {
    auto* monitor = static_cast<Monitor*>(malloc(sizeof(Monitor)));
    if (!monitor) return nullptr;
    InitializeSRWLock(&monitor->lock);
    InitializeConditionVariable(&monitor->condition);
    return monitor;
}

void destroy_monitor(Monitor* monitor) { free(monitor); }

void enter_monitor(Monitor* monitor) { AcquireSRWLockExclusive(&monitor->lock); }

void leave_monitor(Monitor* monitor) { ReleaseSRWLockExclusive(&monitor->lock); }

void wait_in_monitor(Monitor* monitor) { SleepConditionVariableSRW(&monitor->condition, &monitor->lock, INFINITE, 0); }

void wake_monitor(Monitor* monitor) { WakeAllConditionVariable(&monitor->condition); }

// The process's affinity mask, which `start /affinity` and Wine under taskset narrow; the
// processor count of GetSystemInfo and GetActiveProcessorCount ignores it.
unsigned usable_processors() {
    DWORD_PTR process_mask, system_mask;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 1;
    unsigned count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;  // not libgcc's popcount
    return count > 0 ? count : 1;
}

uint64_t available_memory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

// msvcrt's file positions have 64 bits; mingw's _fseeki64 is an emulation four imports larger.
bool seek_file(FILE* file, uint64_t position) {
    fpos_t start = fpos_t(position);
    return fsetpos(file, &start) == 0;
}
