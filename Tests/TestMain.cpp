/*
 * Runs the linked GoogleTest suites inside an initialised engine runtime. Engine asserts become
 * failures of the running test for exactly the span of RUN_ALL_TESTS, and the handler is removed
 * before the runtime is cleaned up.
 */
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/PlatformReports.h"
#include "Runtime/Player/RuntimeModules.h"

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

    // InitGoogleTest has already taken its own flags out of argc and argv.
    SetupCommandLine(argc, argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    // As the player does, so that the log capture sees the platform layers' messages too.
    InstallPlatformReportHandlers();
    SetAssertHandler(FailTestOnAssert);

    const int result = RUN_ALL_TESTS();

    SetAssertHandler(nullptr);
    RuntimeCleanup();
    return result;
}
