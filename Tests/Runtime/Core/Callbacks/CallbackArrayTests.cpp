/*
 * Checks the callback list from the outside: small functions append a digit to a trace vector, so
 * one Invoke shows which entries ran and in what order. The second test fills the list to
 * kMaxCallback and watches the log through both a global callback and a capture object, because a
 * refused registration shows up there and in the unchanged count.
 */
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using TraceCallback = void (*)(std::vector<int>& trace);

void One(std::vector<int>& trace)
{
    trace.push_back(1);
}
void Two(std::vector<int>& trace)
{
    trace.push_back(2);
}
void Three(std::vector<int>& trace)
{
    trace.push_back(3);
}

std::vector<int> InvokeAll(const CallbackArray<TraceCallback>& callbacks)
{
    std::vector<int> trace;
    callbacks.Invoke(trace);
    return trace;
}
} // namespace

TEST(CallbackArray, RunsInRegistrationOrderAndUnregistersTheFirstEqualEntry)
{
    CallbackArray<TraceCallback> callbacks;
    EXPECT_EQ(InvokeAll(callbacks), std::vector<int>{});

    callbacks.Register(&One);
    callbacks.Register(&Two);
    callbacks.Register(&One);
    callbacks.Register(&Three);
    EXPECT_EQ(InvokeAll(callbacks), (std::vector<int>{1, 2, 1, 3}));

    callbacks.Unregister(&One);
    EXPECT_EQ(InvokeAll(callbacks), (std::vector<int>{2, 1, 3}));
    callbacks.Unregister(&Three);
    EXPECT_EQ(InvokeAll(callbacks), (std::vector<int>{2, 1}));

    // Absent: nothing changes.
    callbacks.Unregister(&Three);
    EXPECT_EQ(callbacks.GetCount(), 2u);
    EXPECT_EQ(InvokeAll(callbacks), (std::vector<int>{2, 1}));
}

TEST(CallbackArray, RefusesTheSixtyFifthAndLogsAnError)
{
    // Static, so that the lambda below can reach it without a capture; cleared because it outlives
    // a single run of the test.
    static std::vector<LogType> types;
    types.clear();
    const LogCallback watch = [](const char* message, const char*, LogType type, bool) {
        if (std::string(message) == "Callback registration failed. Increase kMaxCallback.")
            types.push_back(type);
    };
    GetGlobalCallbacks().logMessage.Register(watch);

    CallbackArray<TraceCallback> callbacks;
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        callbacks.Register(&One);
    {
        LogCapture capture;
        callbacks.Register(&Two);
        EXPECT_NE(capture.Text().find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    }
    // The global list outlives this test, so the watcher has to leave it before later tests log
    // anything.
    GetGlobalCallbacks().logMessage.Unregister(watch);

    EXPECT_EQ(types, std::vector<LogType>{kLogTypeError});
    EXPECT_EQ(callbacks.GetCount(), kMaxCallback);
    const std::vector<int> trace = InvokeAll(callbacks);
    EXPECT_EQ(trace, std::vector<int>(kMaxCallback, 1));

    // Room again after an unregistration.
    callbacks.Unregister(&One);
    callbacks.Register(&Two);
    // Removing the first One moves the others down, so Two takes the last index.
    EXPECT_EQ(callbacks[kMaxCallback - 1], &Two);
}
