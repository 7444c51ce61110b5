#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include <gtest/gtest.h>

#include <string>

// A platform call's entry over the dynamic loader, pointed at the C maths library every Linux
// machine has: an entry it exports is found, one it lacks raises EntryPointNotFoundException, and
// a library that does not load raises DllNotFoundException; neither failure is kept.
namespace native_library_tests
{
using namespace Mirel::ScriptRuntime;

namespace
{
constexpr const char* kMathLibrary = "libm.so.6";

class ScriptRuntimeNativeLibrary : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// The raised exception's class name and message, or "none".
std::string Failure(NativeEntry& entry)
{
    try
    {
        entry.Resolve();
    }
    catch (const ManagedException& e)
    {
        return std::string(e.GetException()->GetRuntimeClass()->name) + ": " +
               e.GetException()->get_Message()->ToUTF8();
    }
    return "none";
}

TEST_F(ScriptRuntimeNativeLibrary, AMissingEntryOrLibraryRaisesOnEveryCallAndAPresentEntryIsCalled)
{
    struct Case
    {
        const char* library;
        const char* entry;
        const char* expected;
    };
    const Case cases[] = {
        {kMathLibrary, "mirel_no_such_entry",
         "EntryPointNotFoundException: Unable to find an entry point named 'mirel_no_such_entry' in 'libm.so.6'."},
        {"mirel_no_such_library", "cos",
         "DllNotFoundException: Unable to load DLL 'mirel_no_such_library': The specified module could not be "
         "found."},
    };
    for (const Case& c : cases)
    {
        NativeEntry entry(c.library, c.entry);
        EXPECT_EQ(Failure(entry), c.expected) << c.library << " " << c.entry;
        EXPECT_EQ(Failure(entry), c.expected) << c.library << " " << c.entry << ", second call";
    }
    NativeEntry cosine(kMathLibrary, "cos");
    EXPECT_EQ(cosine.As<double(double)>()(0.0), 1.0);
    EXPECT_EQ(cosine.As<double(double)>()(0.0), 1.0);
}
} // namespace
} // namespace native_library_tests
