#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
std::vector<std::string> g_Told;
void RecordLoaded(const char* library, void* handle)
{
    g_Told.push_back(std::string(library) + (handle != nullptr ? "" : " without a handle"));
}

// The loaded-library hook hears of each library once: at its first load, or when the hook is set
// after it loaded; a library that does not load is never told.
TEST_F(ScriptRuntimeNativeLibrary, TheLoadedLibraryHookHearsOfEachLibraryOnce)
{
    ASSERT_NE(LoadNativeLibrary(kMathLibrary), nullptr);
    g_Told.clear();
    SetNativeLibraryLoadedHook(&RecordLoaded);
    EXPECT_EQ(std::count(g_Told.begin(), g_Told.end(), kMathLibrary), 1);
    g_Told.clear();
    EXPECT_NE(LoadNativeLibrary(kMathLibrary), nullptr);
    EXPECT_EQ(LoadNativeLibrary("mirel_no_such_library"), nullptr);
    EXPECT_TRUE(g_Told.empty());
    // A library no test loaded before: told at its first load only.
    ASSERT_NE(LoadNativeLibrary("libutil.so.1"), nullptr);
    EXPECT_NE(LoadNativeLibrary("libutil.so.1"), nullptr);
    EXPECT_EQ(g_Told, std::vector<std::string>({"libutil.so.1"}));
    SetNativeLibraryLoadedHook(nullptr);
    g_Told.clear();
    EXPECT_NE(LoadNativeLibrary("libutil.so.1"), nullptr);
    EXPECT_TRUE(g_Told.empty());
}
} // namespace
} // namespace native_library_tests
