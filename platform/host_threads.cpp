// Threads, the monitor, processors and memory from POSIX, for the tools, the tests and the
// fuzzers.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/threads.h"

// start_thread allocates it and join_thread frees it; its address is the argument the new thread
// receives.
struct PlatformThread {
    pthread_t thread;
    void (*body)(void*);
    void* argument;
};

namespace {

// This trampoline fits pthread's signature: it runs the stored body on its argument and returns
// null.
void* run_thread(void* thread) {
    auto* started = static_cast<PlatformThread*>(thread);
    started->body(started->argument);
    return nullptr;
}

}  // namespace

PlatformThread* start_thread(void (*body)(void*), void* argument) {
    auto* thread = static_cast<PlatformThread*>(malloc(sizeof(PlatformThread)));
    if (!thread) return nullptr;
    // body and argument are stored before pthread_create, because the new thread may read them at
    // once.
    thread->body = body;
    thread->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, THREAD_STACK_SIZE);
    bool started = pthread_create(&thread->thread, &attributes, run_thread, thread) == 0;
    pthread_attr_destroy(&attributes);
    // On failure the block is freed here, so a null result leaves nothing to release.
    if (!started) {
        free(thread);
        return nullptr;
    }
    return thread;
}

void join_thread(PlatformThread* thread) {
    pthread_join(thread->thread, nullptr);
    // The block is freed after the join, so each thread is joined exactly once and never touched
    // again.
    free(thread);
}

struct Monitor {
    pthread_mutex_t lock;
    pthread_cond_t condition;
};

Monitor* create_monitor() {
    auto* monitor = static_cast<Monitor*>(malloc(sizeof(Monitor)));
    if (!monitor) return nullptr;
    pthread_mutex_init(&monitor->lock, nullptr);
    pthread_cond_init(&monitor->condition, nullptr);
    return monitor;
}

void destroy_monitor(Monitor* monitor) {
    pthread_cond_destroy(&monitor->condition);
    pthread_mutex_destroy(&monitor->lock);
    free(monitor);
}

void enter_monitor(Monitor* monitor) { pthread_mutex_lock(&monitor->lock); }

void leave_monitor(Monitor* monitor) { pthread_mutex_unlock(&monitor->lock); }

// The caller must have entered the monitor: pthread_cond_wait gives up the lock while asleep and
// takes it back before returning.
void wait_in_monitor(Monitor* monitor) { pthread_cond_wait(&monitor->condition, &monitor->lock); }

void wake_monitor(Monitor* monitor) { pthread_cond_broadcast(&monitor->condition); }

// The process's affinity (taskset narrows it), not every processor the machine has.
unsigned usable_processors() {
    cpu_set_t set;
    // When the affinity cannot be read, one processor is assumed, the same floor a zero count
    // gets.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? unsigned(count) : 1;
}

uint64_t available_memory() {
    long pages = sysconf(_SC_AVPHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    // A zero or negative answer from either sysconf gives 0. Otherwise pages are multiplied by
    // page size: 1000 pages of 4096 bytes give 4096000.
    return pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
}

bool seek_file(FILE* file, uint64_t position) { return fseeko(file, off_t(position), SEEK_SET) == 0; }
