/*
 * Builds the table of common scripting classes over the small test assembly and checks what is
 * found, what is reported as missing and when a lookup happens again. A LogCapture makes the
 * lookups visible: a build reports the missing required entries, a cached answer logs nothing.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(CommonScriptingClasses, BuiltOnceWithMissingRequiredEntriesReported)
{
    BridgeTests::EnsureBridgeTestRuntime();
    LogCapture capture;
    // Rebuilds by force, because the set-up call may already have built the table quietly, and a
    // plain get would then log nothing.
    RebuildCommonScriptingClasses();
    const std::string text = capture.Text();
    // The test assembly has no HostData: reported, and the build goes on.
    EXPECT_NE(text.find("Unable to find type [MirelEngine.dll]MirelEngine.HostData"), std::string::npos);
    EXPECT_NE(text.find("Unable to find method FireBannerWasLoaded in [MirelEngine.dll]MirelEngine.iOS.ADBannerView"),
              std::string::npos);
    // Optional entries are silent.
    EXPECT_EQ(text.find("AndroidJNIHelper"), std::string::npos);
    EXPECT_EQ(text.find("Vector3"), std::string::npos);

    const CommonScriptingClasses& table = GetCommonScriptingClasses();
    EXPECT_EQ(table.object, BridgeTests::EngineObject::StaticClass());
    EXPECT_EQ(table.component, BridgeTests::Component::StaticClass());
    EXPECT_EQ(table.monoBehaviour, BridgeTests::MonoBehaviour::StaticClass());
    EXPECT_EQ(table.scriptableObject, BridgeTests::ScriptableObject::StaticClass());
    EXPECT_EQ(table.mirelException, MirelEngine::MirelException::StaticClass());
    EXPECT_NE(table.stackTraceUtility_ExtractStringFromExceptionInternal, nullptr);
    // A required entry that was not found stays null, so users of the table have to allow for
    // that.
    EXPECT_EQ(table.hostData, nullptr);

    // Later calls look nothing up.
    capture.Clear();
    EXPECT_EQ(&GetCommonScriptingClasses(), &table);
    EXPECT_EQ(capture.Text(), "");

    ReleaseCommonScriptingClasses();
    // This query does not build. The get after it does, and since the log was cleared above,
    // HostData there can only come from that second build.
    EXPECT_EQ(GetCommonScriptingClassesIfBuilt(), nullptr);
    GetCommonScriptingClasses();
    EXPECT_NE(capture.Text().find("HostData"), std::string::npos);
}
