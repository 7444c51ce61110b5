#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Player/AnimationScripting.h"
#include "ScriptAPI/Animation/StateMachineBehaviour.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// A state-machine script that overrides two hooks, the short form of one of them.
class DoorOpener : public MirelEngine::StateMachineBehaviour
{
    MIREL_CLASS(DoorOpener, MirelEngine::StateMachineBehaviour, "Game", "DoorOpener")
    void OnStateEnter(Ref<MirelEngine::Animator>, int32_t, int32_t) override {}
    void OnStateMachineExit(Ref<MirelEngine::Animator>, int32_t) override {}
    MIREL_METHOD_SIG(OnStateEnter, void (DoorOpener::*)(Ref<MirelEngine::Animator>, int32_t, int32_t))
    MIREL_METHOD_SIG(OnStateMachineExit, void (DoorOpener::*)(Ref<MirelEngine::Animator>, int32_t))
};

void RegisterStateMachineTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<DoorOpener>(image);
}

// Once the animation module has started, every script class's record holds its state-machine
// hooks in the animation slots, in the module's order, its own overrides before the base's empty
// hooks; after the module stopped, records built later hold none.
TEST(AnimationScriptApiStateMachineBehaviour, TheAnimationModuleEntersTheHooksOfEveryScript)
{
    static const bool opened = [] {
        SR::RuntimeApiRegisterAssembly("ScriptAPIStateMachineTests.dll", &RegisterStateMachineTestAssembly);
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIStateMachineTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
    auto module = std::make_unique<RuntimeCallbackRegistry>();
    RegisterAnimationScriptingModule(*module);
    module->RunInitializeCallbacks();

    SR::RuntimeClass* base = MirelEngine::StateMachineBehaviour::StaticClass();
    SR::RuntimeClass* own = DoorOpener::StaticClass();
    MonoScriptCache* record = AcquireScriptCache(own, false, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isStateMachineBehaviour);
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
    {
        const char* name = kStateMachineBehaviourMessages[i];
        SCOPED_TRACE(name);
        const SR::MethodRecord* hook = record->GetMethod(kScriptFirstAnimationSlot + i);
        ASSERT_NE(hook, nullptr);
        EXPECT_STREQ(hook->name, name);
        const bool overridden = i == 0 || i == 6;
        EXPECT_EQ(hook->klass, overridden ? own : base);
    }
    record->Release();

    module->RunCleanupCallbacks();
    MonoScriptCache* later = AcquireScriptCache(base, false, nullptr);
    ASSERT_NE(later, nullptr);
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        EXPECT_EQ(later->GetMethod(kScriptFirstAnimationSlot + i), nullptr);
    later->Release();
}
} // namespace
