#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Player/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
void FailTestOnAssert(const char* condition, const char* file, int line)
{
    ADD_FAILURE_AT(file, line) << "engine assert: " << condition;
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    SetupCommandLine(argc, argv);
    SetCurrentThreadAsMainThread();
    GetMemoryManager().InitializeThread(0);
    SetAssertHandler(FailTestOnAssert);

    const int result = RUN_ALL_TESTS();

    SetAssertHandler(nullptr);
    GetMemoryManager().CleanupThread();
    return result;
}
