// Counts the heap allocations, locks and waits of the rendering thread while processBlock runs,
// by standing in for the C library's allocator and for pthread's lock, wait and sleep functions in
// the whole process. Everything after the first block must count zero.
// The release engine is linked as the plug-in ships it.

#include "RealtimeScenario.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

// Declarations of the C library's own allocation entry points, so the replacement allocators below
// can forward to them directly with no lookup at run time.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);
}

namespace
{
// Constant-initialised, so reading them never allocates.
thread_local bool watching = false;
// Set while note takes its backtrace. A nested allocator or lock call made by backtrace then
// returns at once, so it is neither counted nor recorded, and note never recurses into itself.
thread_local bool recording = false;
// Totals over all watched blocks, printed only on failure. Each allocator call adds to the first
// counter. Each lock, wait, sleep or yield call adds to the second.
std::atomic<long long> allocations{0}, locks{0};
// These describe only the first counted event. firstKind going from null to a name marks that such
// an event exists, and main checks this to decide the result.
long long firstBlock = -1;
const char* firstKind = nullptr;
void* firstStack[48];
int firstStackDepth = 0;
long long currentBlock = 0;

// Counts a call only on a thread whose watching flag is set, so the message thread's activity is
// never counted. The first counted call also saves its kind, its block and up to 48 return
// addresses.
void note(std::atomic<long long>& counter, const char* kind)
{
    if (!watching || recording)
        return;
    counter.fetch_add(1);
    if (firstKind == nullptr)
    {
        recording = true;
        firstKind = kind;
        firstBlock = currentBlock;
        firstStackDepth = backtrace(firstStack, 48);
        recording = false;
    }
}

// The C library's own functions, looked up on first use without a lock of their own. A first use
// inside a block has been counted before it looks anything up.
template <typename Function>
Function resolve(std::atomic<Function>& slot, const char* name)
{
    // Two threads that both find the slot empty each look the function up and store the same
    // pointer, so the race only repeats the lookup.
    auto function = slot.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT skips this executable's own definitions and finds the library's, which keeps
        // the wrappers below from calling themselves.
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        slot.store(function, std::memory_order_release);
    }
    return function;
}

// Each slot stays null until its wrapper's first call fills it.
std::atomic<int (*)(pthread_mutex_t*)> realMutexLock, realMutexTryLock;
std::atomic<int (*)(pthread_mutex_t*, const timespec*)> realMutexTimedLock;
std::atomic<int (*)(pthread_rwlock_t*)> realReadLock, realWriteLock, realTryReadLock, realTryWriteLock;
std::atomic<int (*)(pthread_spinlock_t*)> realSpinLock, realSpinTryLock;
std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*)> realCondWait;
std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)> realCondTimedWait;
std::atomic<int (*)(sem_t*)> realSemWait, realSemTryWait;
std::atomic<int (*)(sem_t*, const timespec*)> realSemTimedWait;
std::atomic<int (*)(const timespec*, timespec*)> realSleep;
std::atomic<int (*)(useconds_t)> realUSleep;
std::atomic<int (*)()> realYield;

// Names the recorded frames with the binutils' addr2line, since the library's functions are hidden
// from the dynamic symbol table.
void printFirstStack()
{
    // Frames that dladdr can't place in a loaded object are skipped. For each other frame,
    // addr2line prints the function and source line, indented by sed.
    for (int i = 0; i < firstStackDepth; ++i)
    {
        Dl_info info{};
        if (dladdr(firstStack[i], &info) == 0 || info.dli_fname == nullptr)
            continue;
        // The return address points after the call; one byte back is inside it.
        const auto offset = reinterpret_cast<char*>(firstStack[i]) - static_cast<char*>(info.dli_fbase) - 1;
        char address[32];
        // For example, a frame 0x1234 bytes past the object's base gives an offset of 0x1233,
        // printed as "0x1233".
        std::snprintf(address, sizeof(address), "%#tx", offset);
        const std::string command =
            "addr2line -C -f -p -e '" + std::string(info.dli_fname) + "' " + address + " | sed 's/^/    /'";
        // If the command fails, the object's path and offset are printed instead.
        if (std::system(command.c_str()) != 0)
            std::printf("    %s+%s\n", info.dli_fname, address);
    }
}

// Called by the scenario on the rendering thread, so watching is set only there. Block 0 is never
// watched.
void enterBlock(long long block)
{
    currentBlock = block;
    watching = block > 0; // the first block may set things up
}

// Clears the flag before the scenario checks the output, so nothing after processBlock is counted.
void exitBlock(long long)
{
    watching = false;
}
} // namespace

extern "C"
{
    // Each replacement counts the call first and then forwards it. Because these definitions are
    // in the executable, they take the place of the library's for every caller in the process.
    void* malloc(size_t size)
    {
        note(allocations, "malloc");
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        note(allocations, "calloc");
        return __libc_calloc(count, size);
    }
    void* realloc(void* pointer, size_t size)
    {
        note(allocations, "realloc");
        return __libc_realloc(pointer, size);
    }
    // aligned_alloc and memalign both forward to the same library entry point.
    void* aligned_alloc(size_t alignment, size_t size)
    {
        note(allocations, "aligned_alloc");
        return __libc_memalign(alignment, size);
    }
    void* memalign(size_t alignment, size_t size)
    {
        note(allocations, "memalign");
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        note(allocations, "posix_memalign");
        *result = __libc_memalign(alignment, size);
        // Returns 0 on success or for a zero size. Otherwise it returns ENOMEM, so a null result
        // for a nonzero size is reported as a failure.
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }
    void free(void* pointer)
    {
        // free(nullptr) does nothing, so it is not counted.
        if (pointer != nullptr)
            note(allocations, "free");
        __libc_free(pointer);
    }

    // Every lock, wait, sleep and yield below goes into the same counter. The try variants count
    // too, even when they return without blocking.
    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        note(locks, "pthread_mutex_lock");
        return resolve(realMutexLock, "pthread_mutex_lock")(m);
    }
    int pthread_mutex_trylock(pthread_mutex_t* m)
    {
        note(locks, "pthread_mutex_trylock");
        return resolve(realMutexTryLock, "pthread_mutex_trylock")(m);
    }
    int pthread_mutex_timedlock(pthread_mutex_t* m, const timespec* t)
    {
        note(locks, "pthread_mutex_timedlock");
        return resolve(realMutexTimedLock, "pthread_mutex_timedlock")(m, t);
    }
    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        note(locks, "pthread_rwlock_rdlock");
        return resolve(realReadLock, "pthread_rwlock_rdlock")(l);
    }
    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        note(locks, "pthread_rwlock_wrlock");
        return resolve(realWriteLock, "pthread_rwlock_wrlock")(l);
    }
    int pthread_rwlock_tryrdlock(pthread_rwlock_t* l)
    {
        note(locks, "pthread_rwlock_tryrdlock");
        return resolve(realTryReadLock, "pthread_rwlock_tryrdlock")(l);
    }
    int pthread_rwlock_trywrlock(pthread_rwlock_t* l)
    {
        note(locks, "pthread_rwlock_trywrlock");
        return resolve(realTryWriteLock, "pthread_rwlock_trywrlock")(l);
    }
    int pthread_spin_lock(pthread_spinlock_t* l)
    {
        note(locks, "pthread_spin_lock");
        return resolve(realSpinLock, "pthread_spin_lock")(l);
    }
    int pthread_spin_trylock(pthread_spinlock_t* l)
    {
        note(locks, "pthread_spin_trylock");
        return resolve(realSpinTryLock, "pthread_spin_trylock")(l);
    }
    int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
    {
        note(locks, "pthread_cond_wait");
        return resolve(realCondWait, "pthread_cond_wait")(c, m);
    }
    int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        note(locks, "pthread_cond_timedwait");
        return resolve(realCondTimedWait, "pthread_cond_timedwait")(c, m, t);
    }
    int sem_wait(sem_t* s)
    {
        note(locks, "sem_wait");
        return resolve(realSemWait, "sem_wait")(s);
    }
    int sem_trywait(sem_t* s)
    {
        note(locks, "sem_trywait");
        return resolve(realSemTryWait, "sem_trywait")(s);
    }
    int sem_timedwait(sem_t* s, const timespec* t)
    {
        note(locks, "sem_timedwait");
        return resolve(realSemTimedWait, "sem_timedwait")(s, t);
    }
    int nanosleep(const timespec* duration, timespec* left)
    {
        note(locks, "nanosleep");
        return resolve(realSleep, "nanosleep")(duration, left);
    }
    int usleep(useconds_t microseconds)
    {
        note(locks, "usleep");
        return resolve(realUSleep, "usleep")(microseconds);
    }
    int sched_yield()
    {
        note(locks, "sched_yield");
        return resolve(realYield, "sched_yield")();
    }
}

// Exits with 1 when a sample left the range or when anything was counted. Otherwise it exits with
// 0.
int main()
{
    // The unwinder loads itself on first use: not inside a block.
    void* warmUp[4];
    backtrace(warmUp, 4);

    // runScenario calls enterBlock and exitBlock around each processBlock.
    const auto report = realtime::runScenario({enterBlock, exitBlock});
    std::printf("realtime allocations: %s\n", report.summary().c_str());
    // A failed sample ends the run early, so it is reported before the allocation result.
    if (!report.failure.empty())
    {
        std::printf("realtime allocations: %s\n", report.failure.c_str());
        return 1;
    }
    if (firstKind != nullptr)
    {
        std::printf(
            "realtime allocations: the rendering thread made %lld allocations and %lld locks or waits "
            "inside processBlock after the first block; the first, %s, in block %lld (%s):\n",
            allocations.load(), locks.load(), firstKind, firstBlock, realtime::phaseName(firstBlock));
        // addr2line writes to stdout from a child process. Flushing first keeps this message ahead
        // of the frames.
        std::fflush(stdout);
        printFirstStack();
        return 1;
    }
    std::printf("realtime allocations: no allocation, lock or wait on the rendering thread after the first "
                "block\n");
    return 0;
}
