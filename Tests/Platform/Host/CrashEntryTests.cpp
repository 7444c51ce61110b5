#include "Platform/Host/CrashEntry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
// The trap comes after every output stream is flushed: a line still in a fully buffered stream
// reaches its file, and no exit handler runs.
TEST(CrashEntry, FlushesTheOutputStreamsThenTraps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FILE* out = fdopen(dup(2), "w");
            static char buffer[4096];
            setvbuf(out, buffer, _IOFBF, sizeof(buffer));
            std::fputs("the last words\n", out);
            std::atexit([] { std::fputs("an exit handler ran\n", stderr); });
            Mirel::Host::CrashEntry();
        },
        testing::KilledBySignal(SIGILL), "^the last words\n$");
}
} // namespace
