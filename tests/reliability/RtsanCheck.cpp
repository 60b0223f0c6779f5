// The busy session under RealtimeSanitizer: every processBlock after the first runs in a real-time
// context, where the sanitizer stops the program with a stack trace at the first allocation,
// deallocation, lock, wait, sleep or system call. The release engine is linked as the plug-in
// ships it; the product's code carries no sanitizer attributes.

#include "RealtimeScenario.h"

#include <cstdio>

extern "C"
{
    // RealtimeSanitizer's runtime entry points (not declared in its public header).
    void __rtsan_realtime_enter();
    void __rtsan_realtime_exit();
}

namespace
{
void enterBlock(long long block)
{
    if (block > 0) // the first block may set things up
        __rtsan_realtime_enter();
}

void exitBlock(long long block)
{
    if (block > 0)
        __rtsan_realtime_exit();
}
} // namespace

int main()
{
    const auto report = realtime::runScenario({enterBlock, exitBlock});
    std::printf("realtime sanitizer: %s\n", report.summary().c_str());
    if (!report.failure.empty())
    {
        std::printf("realtime sanitizer: %s\n", report.failure.c_str());
        return 1;
    }
    std::printf("realtime sanitizer: no real-time violation after the first block\n");
    return 0;
}
