#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace FieldTestGame;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Records every visit and maps one id to another.
class MappingFunctor final : public GenerateIDFunctor
{
public:
    MappingFunctor() = default;
    MappingFunctor(InstanceID from, InstanceID to) : m_Maps(true), m_From(from), m_To(to) {}
    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        visits.emplace_back(instanceID, metaFlags);
        return m_Maps && instanceID == m_From ? m_To : instanceID;
    }
    std::vector<std::pair<InstanceID, uint32_t>> visits;

private:
    bool m_Maps = false;
    InstanceID m_From = 0;
    InstanceID m_To = 0;
};

void Remap(System::Object* object, GenerateIDFunctor& functor, bool writeBack, uint32_t callerFlags = 0)
{
    InstanceIdRemapTransfer transfer(functor, writeBack);
    if (callerFlags != 0)
        transfer.PushTransferMetaFlags(callerFlags);
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    if (callerFlags != 0)
        transfer.PopTransferMetaFlags();
}

ManagedObject* TwinOf(GameObject& gameObject)
{
    return ObjectToScriptingObject(&gameObject);
}
} // namespace

TEST(ScriptFieldRemap, WriteBackReplacesFieldsAndElements)
{
    GameObject& a = CreateGameObject("A", nullptr);
    GameObject& b = CreateGameObject("B", nullptr);
    Ref<LinkHolder> object = SR::New<LinkHolder>();
    object->m_Target = Ref<E::GameObject>(static_cast<E::GameObject*>(TwinOf(a)));
    object->m_Targets = Array<Ref<E::GameObject>>::New(2);
    object->m_Targets->Data()[1] = object->m_Target;

    // Without write-back a live reference is unchanged.
    MappingFunctor look(a.GetInstanceID(), b.GetInstanceID());
    Remap(object.Get(), look, false);
    EXPECT_EQ(object->m_Target.GetObject(), TwinOf(a));
    EXPECT_EQ(object->m_Targets->Data()[1].GetObject(), TwinOf(a));

    MappingFunctor map(a.GetInstanceID(), b.GetInstanceID());
    Remap(object.Get(), map, true);
    EXPECT_EQ(object->m_Target.GetObject(), TwinOf(b));
    EXPECT_TRUE(object->m_Targets->Data()[0].IsNull());
    EXPECT_EQ(object->m_Targets->Data()[1].GetObject(), TwinOf(b));
    EXPECT_EQ(object->m_Targets->GetLength(), 2);
}

TEST(ScriptFieldRemap, EveryReferenceIsShownInOrderWithItsFlags)
{
    Ref<LinkHolder> object = SR::New<LinkHolder>();
    MappingFunctor functor;
    Remap(object.Get(), functor, false, 0x1);
    // The field, no elements, the new style's nine references, then the new nested object's field.
    std::vector<std::pair<InstanceID, uint32_t>> expected(11, {0, 0x801});
    EXPECT_EQ(functor.visits, expected);
    ASSERT_FALSE(object->m_Style.IsNull());
    EXPECT_FALSE(object->m_Linked.IsNull());
    // Without write-back the missing array stays missing.
    EXPECT_TRUE(object->m_Targets.IsNull());

    Remap(object.Get(), functor, true);
    ASSERT_FALSE(object->m_Targets.IsNull());
    EXPECT_EQ(object->m_Targets->GetLength(), 0);
}

TEST(ScriptFieldRemap, StyleReferencesAreShownInStateOrderThenTheFont)
{
    Ref<LinkHolder> object = SR::New<LinkHolder>();
    object->m_Style = Ref<E::GUIStyle>(static_cast<E::GUIStyle*>(NewConstructedScriptObject(E::GUIStyle::StaticClass())));
    GUIStyle& style = *static_cast<GUIStyle*>(GetScriptWrapperNativeValue(object->m_Style.GetObject()));
    GUIStyleState* states[] = {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < 8; ++i)
        states[i]->m_Background = 100 + i;
    style.m_Font = 108;
    MappingFunctor functor(103, 203);
    Remap(object.Get(), functor, true);
    ASSERT_EQ(functor.visits.size(), 11u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(functor.visits[1 + i].first, 100 + i);
    EXPECT_EQ(style.m_Focused.m_Background, 203);
    EXPECT_EQ(style.m_Font, 108);
}

TEST(ScriptFieldRemap, ClassesWithoutReferencesNeverCallTheFunctor)
{
    Ref<FiftyFields> object = SR::New<FiftyFields>();
    object->i3 = 4;
    MappingFunctor functor;
    Remap(object.Get(), functor, true);
    EXPECT_TRUE(functor.visits.empty());
    EXPECT_EQ(object->i3, 4);
    EXPECT_TRUE(object->name.IsNull());
}

TEST(ScriptFieldRemap, AReferenceToAnObjectOfAnotherClassBecomesNull)
{
    GameObject& a = CreateGameObject("A", nullptr);
    Ref<AllKinds> object = SR::New<AllKinds>();
    // The functor answers the game object's id for the Transform field too.
    MappingFunctor functor(0, a.GetInstanceID());
    Remap(object.Get(), functor, true);
    EXPECT_EQ(object->m_Target.GetObject(), TwinOf(a));
    EXPECT_TRUE(object->m_Transform.IsNull());
}

TEST(ScriptFieldRemap, TheCallbackAfterTheFieldsRunsOnlyWithWriteBack)
{
    Ref<Receiver> object = SR::New<Receiver>();
    MappingFunctor functor;
    CallbackEvents().clear();
    Remap(object.Get(), functor, false);
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"before receiver", "before payload 0"}));
    CallbackEvents().clear();
    Remap(object.Get(), functor, true);
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"before receiver", "before payload 0", "payload 0",
                                                          "receiver later -1"}));
}
