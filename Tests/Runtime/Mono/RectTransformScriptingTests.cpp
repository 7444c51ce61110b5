/*
 * Checks that a rect transform calls the script-side reapply hook with its managed twin on set-up
 * and on deactivation, and that an empty script manager slot turns the call into nothing.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RectTransformScripting, DrivenValuesAreReappliedByTheScriptsWhileTheScriptManagerExists)
{
    auto* rect = static_cast<UI::RectTransform*>(
        ProduceObject(UI::RectTransform::kClassID, 0, kMemTransform, kCreateObjectDefault));
    ASSERT_NE(rect, nullptr);
    std::vector<void*>& reapplied = MonoTestEngine::RectTransform::Reapplied();
    reapplied.clear();

    rect->InitializeAfterLoad(4);
    rect->DeactivateComponent(1);
    // The twin is fetched after both calls, yet the list must hold this same pointer twice.
    void* const twin = ObjectToScriptingObject(rect);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(reapplied, (std::vector<void*>{twin, twin}));

    // Without a script manager nothing is called.
    reapplied.clear();
    Object* const manager = GetGlobalManager(kManagerMonoManager);
    SetGlobalManager(kManagerMonoManager, nullptr);
    rect->SendReapplyDrivenProperties();
    // The slot is refilled before the checks, so tests that run later still find the manager.
    SetGlobalManager(kManagerMonoManager, manager);
    EXPECT_TRUE(reapplied.empty());
    EXPECT_EQ(mono_test::TakeLog(), "");

    DestroySingleObject(rect);
}
