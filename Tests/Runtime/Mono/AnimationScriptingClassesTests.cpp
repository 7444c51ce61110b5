#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/Subsystems/AnimationScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The message lines of the class lookup failures a capture holds, in order.
std::vector<std::string> MissingTypeLines(const LogCapture& capture)
{
    std::vector<std::string> lines;
    for (const LogCapture::Print& print : capture.Prints())
    {
        if (print.text.find("Unable to find type") == std::string::npos)
            continue;
        lines.push_back(print.text.substr(0, print.text.find('\n')));
    }
    return lines;
}

// The bridge's test assembly has none of the animation classes: each required one is reported
// once per build, in table order, and the optional ones are left null without a word.
const std::vector<std::string> kRequiredMissing = {
    "Unable to find type [MirelEngine.dll]MirelEngine.AnimationEvent",
    "Unable to find type [MirelEngine.dll]MirelEngine.AnimatorStateInfo",
    "Unable to find type [MirelEngine.dll]MirelEngine.AnimatorTransitionInfo",
    "Unable to find type [MirelEngine.dll]MirelEngine.HumanBone",
    "Unable to find type [MirelEngine.dll]MirelEngine.SkeletonBone",
};
} // namespace

TEST(AnimationScriptingClasses, MissingRequiredClassesAreReportedOncePerBuildAndTheTableFollowsAReload)
{
    BridgeTests::EnsureBridgeTestRuntime();
    LogCapture capture;
    ReleaseAnimationScriptingClasses();
    const AnimationScriptingClasses& table = GetAnimationScriptingClasses();
    EXPECT_EQ(MissingTypeLines(capture), kRequiredMissing);
    EXPECT_EQ(table.animationEvent, nullptr);
    EXPECT_EQ(table.animationState, nullptr);
    EXPECT_EQ(table.animatorControllerPlayable, nullptr);
    EXPECT_EQ(table.skeletonBone, nullptr);

    // Later calls look nothing up.
    capture.Clear();
    EXPECT_EQ(&GetAnimationScriptingClasses(), &table);
    EXPECT_EQ(GetAnimationScriptingClassesIfBuilt(), &table);
    EXPECT_EQ(capture.Text(), "");

    // The script manager's fill of its core classes, which follows every load of the managed code,
    // builds the table again through the pair the first build registered.
    auto* manager =
        static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(manager, nullptr);
    manager->FillCoreScriptingClasses();
    DestroySingleObject(manager);
    // The fill rebuilds the other tables too; only the animation table's lines count here.
    std::vector<std::string> animationLines;
    for (const std::string& line : MissingTypeLines(capture))
    {
        if (std::find(kRequiredMissing.begin(), kRequiredMissing.end(), line) != kRequiredMissing.end())
            animationLines.push_back(line);
    }
    EXPECT_EQ(animationLines, kRequiredMissing);
    EXPECT_NE(GetAnimationScriptingClassesIfBuilt(), nullptr);

    // Released, it is gone until the next use builds it.
    ReleaseAnimationScriptingClasses();
    EXPECT_EQ(GetAnimationScriptingClassesIfBuilt(), nullptr);
    capture.Clear();
    GetAnimationScriptingClasses();
    EXPECT_EQ(MissingTypeLines(capture), kRequiredMissing);
}
