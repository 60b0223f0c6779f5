// Any script of host actions leaves every output sample finite and within [-2, 2], the MIDI out
// holding only sequencer notes inside their block, and the instrument playing afterwards.

#include "HostScript.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // About 60 ms of rendering under the sanitizers at most, so that the fuzzer tries many scripts.
    hostile::HostScript host(1 << 13);
    auto failure = host.run(data, size);
    if (failure.empty())
        failure = host.checkStillPlays();
    if (!failure.empty())
    {
        std::fprintf(stderr, "host script fuzz: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
