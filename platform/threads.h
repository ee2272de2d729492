// What the package reader asks of the system to decode on several threads: threads, a monitor
// (one lock and one condition to wait on), how many processors and how much memory the process
// may use, and file positions past 2 GB for each thread's own reads.
// platform/win32_threads.cpp makes them with KERNEL32 alone; platform/host_threads.cpp with
// POSIX threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A thread's stack. The decoding threads' calls are shallow (libbz2 keeps its state on the
// heap), and Wine commits stack in proportion to the reservation: under Wine 8 a thread with
// an executable's default of 2 MB costs 3 MiB of committed memory, one with 256 KB 2 MiB.
constexpr size_t THREAD_STACK_SIZE = 256 * 1024;

struct PlatformThread;
// Runs body(argument) on a new thread with THREAD_STACK_SIZE of stack; null when no thread
// can be had.
PlatformThread* start_thread(void (*body)(void*), void* argument);
// Waits for the thread's end and releases it.
void join_thread(PlatformThread* thread);

// One lock and one condition: a thread that has entered may wait until another wakes it.
struct Monitor;
// Null when no memory can be had.
Monitor* create_monitor();
void destroy_monitor(Monitor* monitor);
void enter_monitor(Monitor* monitor);
void leave_monitor(Monitor* monitor);
// Leaves the monitor, sleeps until a wake, and enters again. A thread may also wake without
// one: callers wait in a loop over their condition.
void wait_in_monitor(Monitor* monitor);
// Wakes every thread that waits.
void wake_monitor(Monitor* monitor);

// The processors this process may run on (its affinity), at least 1.
unsigned usable_processors();
// Physical memory not in use, in bytes.
uint64_t available_memory();

// Moves `file` to byte `position` from its start; the C runtime's fseek stops at 2 GB on
// Windows, where long has 32 bits.
bool seek_file(FILE* file, uint64_t position);
