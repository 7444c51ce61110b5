// Script components copied with their game object: the script's fields are written, read back
// into the copy's instance and their references remapped to the copied objects.
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/DuplicateObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

namespace mono_behaviour_duplicate_tests
{
namespace
{
class DuplicateEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartScriptFieldTestRuntime(); }
};
// The initialiser runs before main and so registers the environment before the tests start.
// GoogleTest takes ownership of the object, so nothing here deletes it; the variable exists only
// to make the call happen.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new DuplicateEnvironment);

TEST(MonoBehaviourDuplicate, AReferenceToAChildRefersToTheCopysChild)
{
    // The managers are in place before the first script component is added and are destroyed last,
    // after the objects and the script asset.
    CreateBehaviourManagers();
    GameObject& root = CreateGameObjectFromScript("Root");
    GameObject& child = CreateGameObjectFromScript("Child");
    ASSERT_TRUE(child.GetTransform().SetParent(&root.GetTransform()));
    // The copy binds its instance through the script asset.
    MonoScript* script = CreateMonoScriptForClass(FieldTestGame::LinkHolder::StaticClass());
    ASSERT_NE(script, nullptr);
    core::string error;
    auto* behaviour = static_cast<MonoBehaviour*>(
        AddComponent(root, MonoBehaviour::kClassID, FieldTestGame::LinkHolder::StaticClass(), &error));
    ASSERT_NE(behaviour, nullptr) << error.c_str();
    // Binds the component to the script asset by id while handing back the instance it already
    // has. The holder is fetched afterwards, so the fields below are set on the instance that is
    // bound at the time of the copy.
    behaviour->SetScript(script->GetInstanceID(), behaviour->GetInstance());
    auto* holder = static_cast<FieldTestGame::LinkHolder*>(behaviour->GetInstance());
    ASSERT_NE(holder, nullptr);
    // The number tests that plain values are carried over as they are; the reference below tests
    // the remapping, since a plain copy of it would still name the source's child.
    holder->m_Count = 3;
    holder->m_Target = Mirel::ScriptRuntime::Ref<FieldTestEngine::GameObject>(
        static_cast<FieldTestEngine::GameObject*>(ObjectToScriptingObject(&child)));

    auto* copy = static_cast<GameObject*>(DuplicateObject(root));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTransform().GetChildrenInternal().size(), 1u);
    GameObject* copyChild = copy->GetTransform().GetChildrenInternal()[0]->GetGameObjectPtr();
    // Without this check the reference comparison below would prove nothing, as a shared child
    // would satisfy it too.
    ASSERT_NE(copyChild, &child);
    auto* copyBehaviour = copy->QueryComponent<MonoBehaviour>();
    ASSERT_NE(copyBehaviour, nullptr);
    auto* copyHolder = static_cast<FieldTestGame::LinkHolder*>(copyBehaviour->GetInstance());
    ASSERT_NE(copyHolder, nullptr);
    ASSERT_NE(copyHolder, holder);
    EXPECT_EQ(copyHolder->m_Count, 3);
    // References in script fields hold managed objects, so the copied child is turned into its
    // managed counterpart before comparing.
    EXPECT_EQ(copyHolder->m_Target.GetObject(), ObjectToScriptingObject(copyChild));
    // The source keeps its own reference.
    EXPECT_EQ(holder->m_Target.GetObject(), ObjectToScriptingObject(&child));

    DestroyObjectHighLevel(copy);
    DestroyObjectHighLevel(&root);
    // The script asset goes last because both the source's and the copy's components were bound to
    // it.
    DestroySingleObject(script);
    DestroyBehaviourManagers();
}
TEST(MonoBehaviourDuplicate, AReferenceToAScriptCopiedAfterItRefersToThatCopy)
{
    // The copy visits the newer script first: the root's, which names the child's older one.
    CreateBehaviourManagers();
    GameObject& root = CreateGameObjectFromScript("Root");
    GameObject& child = CreateGameObjectFromScript("Child");
    ASSERT_TRUE(child.GetTransform().SetParent(&root.GetTransform()));
    MonoScript* partnerScript = CreateMonoScriptForClass(FieldTestGame::PartnerHolder::StaticClass());
    MonoScript* linkScript = CreateMonoScriptForClass(FieldTestGame::LinkHolder::StaticClass());
    ASSERT_NE(partnerScript, nullptr);
    ASSERT_NE(linkScript, nullptr);
    // Adds a script component and binds it to its asset, the same two steps as in the test above.
    // The message gives the reason if the component could not be added.
    auto add = [](GameObject& owner, Mirel::ScriptRuntime::RuntimeClass* klass, MonoScript* script) {
        core::string error;
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(owner, MonoBehaviour::kClassID, klass, &error));
        EXPECT_NE(behaviour, nullptr) << error.c_str();
        behaviour->SetScript(script->GetInstanceID(), behaviour->GetInstance());
        return behaviour;
    };
    // The child's script is added before the root's, which makes it the older of the two. Swapping
    // these two additions would lose the case that this test is about.
    auto* link = static_cast<FieldTestGame::LinkHolder*>(
        add(child, FieldTestGame::LinkHolder::StaticClass(), linkScript)->GetInstance());
    auto* partner = static_cast<FieldTestGame::PartnerHolder*>(
        add(root, FieldTestGame::PartnerHolder::StaticClass(), partnerScript)->GetInstance());
    // The reference names a script instance and not a game object, so remapping has to end at the
    // instance bound to the copied component.
    partner->m_Partner = Mirel::ScriptRuntime::Ref<FieldTestGame::LinkHolder>(link);

    auto* copy = static_cast<GameObject*>(DuplicateObject(root));
    ASSERT_NE(copy, nullptr);
    GameObject* copyChild = copy->GetTransform().GetChildrenInternal()[0]->GetGameObjectPtr();
    auto* copyPartner =
        static_cast<FieldTestGame::PartnerHolder*>(copy->QueryComponent<MonoBehaviour>()->GetInstance());
    auto* copyLink = static_cast<FieldTestGame::LinkHolder*>(copyChild->QueryComponent<MonoBehaviour>()->GetInstance());
    ASSERT_NE(copyLink, nullptr);
    ASSERT_NE(copyLink, link);
    // The root's script is copied before the child's, so this holds only if the reference still
    // finds the child's copy although that copy came later.
    EXPECT_EQ(copyPartner->m_Partner.Get(), copyLink);
    EXPECT_EQ(partner->m_Partner.Get(), link) << "the source keeps its own";

    DestroyObjectHighLevel(copy);
    DestroyObjectHighLevel(&root);
    DestroySingleObject(partnerScript);
    DestroySingleObject(linkScript);
    DestroyBehaviourManagers();
}
} // namespace
} // namespace mono_behaviour_duplicate_tests
