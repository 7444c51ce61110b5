/*
 * Checks the typed member templates of the script API, such as GetComponent, GetComponents and
 * FindObjectsOfType, against real engine objects. Two script classes are registered in a test
 * assembly that is opened before the first test, since typed calls need their runtime classes.
 * Tests create game objects through the fixture, which records instance ids and destroys whatever
 * is still alive at the end. Results are mostly compared by object identity, and one test also
 * compares memory counters around repeated lookups.
 */
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::Ref;
using MirelEngine::Component;
using script_api_test::Raised;

// The script component the tests attach to their game objects. The class itself adds no members,
// as the tests care about its type and identity alone.
class Wheel : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Wheel, MirelEngine::MonoBehaviour, "Game", "Wheel")
};
// No game object here has one.
class Brake : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Brake, MirelEngine::MonoBehaviour, "Game", "Brake")
};

// Passed by address when the assembly is registered below. A further script class used in these
// tests has to be added here, or it will not belong to the test assembly.
void RegisterGenericTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<Wheel>(image);
    SR::RegisterClass<Brake>(image);
}

template <class T>
using List = System::Collections::Generic::List<Ref<T>>;

class ScriptGenericMemberTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static local runs the registration once per process, even if the suite is set up
        // again in a repeated run, while the assertion checks the stored result each time. The
        // assembly must be registered under its name before it can be opened by that name.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIGenericTests.dll", &RegisterGenericTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIGenericTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers because an object may be gone by now: one test destroys
        // its car itself, and a child can go together with its parent. Such an id finds nothing
        // and is skipped.
        for (InstanceID id : m_Made)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
    }

    Ref<MirelEngine::GameObject> Make(const char* name)
    {
        ::GameObject& gameObject = CreateGameObjectFromScript(name);
        m_Made.push_back(gameObject.GetInstanceID());
        return Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&gameObject));
    }
    // For objects that did not come from Make, such as clones, so that TearDown destroys them too.
    // The reference must not be null.
    void Track(const Ref<MirelEngine::Object>& object) { m_Made.push_back(object->EngineObjectGetInstanceID()); }

    // The result is dereferenced without a check, so the game object must still have its engine
    // object. The first test uses this for the last time to destroy the car.
    static ::GameObject& NativeOf(const Ref<MirelEngine::GameObject>& gameObject)
    {
        return *static_cast<::GameObject*>(gameObject->EngineObjectGetNativePointer());
    }

    LogCapture m_Log;
    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptGenericMemberTest, TypedComponentSearchesOnTheGameObjectAndItsComponents)
{
    Ref<MirelEngine::GameObject> car = Make("Car");
    Ref<Wheel> front = car->AddComponent<Wheel>();
    Ref<Wheel> back = car->AddComponent<Wheel>();
    ASSERT_TRUE(bool(front));
    EXPECT_EQ(front->GetRuntimeClass(), Wheel::StaticClass());

    // With two wheels on the same object, the single form gives the one added first.
    EXPECT_EQ(car->GetComponent<Wheel>().Get(), front.Get());
    // A lookup on a component searches the game object it sits on, so a wheel finds the car's
    // transform.
    EXPECT_EQ(back->GetComponent<MirelEngine::Transform>().Get(), car->get_transform().Get());
    // A type the game object lacks: null, nothing raised.
    EXPECT_TRUE(car->GetComponent<Brake>().IsNull());
    EXPECT_TRUE(front->GetComponent<Brake>().IsNull());

    Ref<System::TypeArrayOf<Wheel>> wheels = car->GetComponents<Wheel>();
    ASSERT_EQ(wheels->GetLength(), 2);
    EXPECT_EQ((*wheels)[1].Get(), back.Get());
    EXPECT_EQ(front->GetComponents<Wheel>()->GetLength(), 2);
    // Nothing of the type: an empty array of that type, not null.
    for (const Ref<System::TypeArrayOf<Brake>>& none : {car->GetComponents<Brake>(), front->GetComponents<Brake>()})
    {
        ASSERT_FALSE(none.IsNull());
        EXPECT_EQ(none->GetLength(), 0);
        // The empty array still has the element type asked for as its runtime class, so script
        // code can treat it as an array of that type.
        EXPECT_EQ(none->GetRuntimeClass(), System::TypeArrayOf<Brake>::StaticClass());
    }

    // The lists' previous contents are replaced, through the game object and the component alike.
    Ref<Wheel> elsewhere = Make("Trailer")->AddComponent<Wheel>();
    Ref<List<Wheel>> list = List<Wheel>::New();
    for (int round = 0; round < 2; ++round)
    {
        // Each round starts with exactly one wheel, taken from another object. A call that
        // appended would end with three entries; the two expected ones show that the old content
        // is gone. Round 0 goes through the game object and round 1 through the component.
        list->Clear();
        list->Add(elsewhere);
        if (round == 0)
            car->GetComponents<Wheel>(list);
        else
            back->GetComponents<Wheel>(list);
        ASSERT_EQ(list->Count(), 2) << round;
        EXPECT_EQ((*list)[0].Get(), front.Get()) << round;
        EXPECT_EQ((*list)[1].Get(), back.Get()) << round;
    }

    // A receiver whose engine object is gone raises, and leaves no stale result behind.
    DestroyObjectHighLevel(&NativeOf(car));
    EXPECT_EQ(Raised([&] { car->GetComponent<Wheel>(); }).first, "NullReferenceException");
    // The wheel was destroyed along with its game object. Its script wrapper can still be called,
    // and the call raises just as it does on the car.
    EXPECT_EQ(Raised([&] { front->GetComponent<Wheel>(); }).first, "NullReferenceException");
}

TEST_F(ScriptGenericMemberTest, TheFormsWithoutTheFlagLeaveInactiveChildrenOut)
{
    Ref<MirelEngine::GameObject> car = Make("Car");
    Ref<MirelEngine::GameObject> spare = Make("Spare");
    NativeOf(spare).GetTransform().SetParent(&NativeOf(car).GetTransform());
    Ref<Wheel> wheel = spare->AddComponent<Wheel>();
    // Deactivated after the wheel is attached, so the car has an inactive child with a component
    // while the car itself stays active.
    spare->SetActive(false);
    Ref<MirelEngine::Transform> body = car->get_transform();

    // Leaving out the flag has to give the same result as passing false, on the game object and on
    // a component alike.
    EXPECT_TRUE(car->GetComponentInChildren<Wheel>().IsNull());
    EXPECT_TRUE(car->GetComponentInChildren<Wheel>(false).IsNull());
    EXPECT_TRUE(body->GetComponentInChildren<Wheel>().IsNull());
    EXPECT_EQ(car->GetComponentInChildren<Wheel>(true).Get(), wheel.Get());
    EXPECT_EQ(body->GetComponentInChildren<Wheel>(true).Get(), wheel.Get());
    EXPECT_EQ(body->GetComponentsInChildren<Wheel>()->GetLength(), 0);
    EXPECT_EQ(body->GetComponentsInChildren<Wheel>(true)->GetLength(), 1);
    Ref<List<Wheel>> list = List<Wheel>::New();
    body->GetComponentsInChildren<Wheel>(list);
    EXPECT_EQ(list->Count(), 0);
    car->GetComponentsInChildren<Wheel>(true, list);
    EXPECT_EQ(list->Count(), 1);
    // Upwards from the wheel: its own transform, then its parent's; the inactive one only with the flag.
    EXPECT_EQ(wheel->GetComponentsInParent<MirelEngine::Transform>(true)->GetLength(), 2);
    // The wheel's own object is inactive and is left out, which leaves the parent's transform as
    // the single result.
    EXPECT_EQ(wheel->GetComponentsInParent<MirelEngine::Transform>()->GetLength(), 1);
    // For the same reason the single form passes over the wheel's own transform and gives the
    // car's.
    EXPECT_EQ(wheel->GetComponentInParent<MirelEngine::Transform>().Get(), body.Get());
}

TEST_F(ScriptGenericMemberTest, TypedObjectFormsCastTheirResults)
{
    using MirelEngine::Object;
    Ref<MirelEngine::GameObject> car = Make("Car");
    Ref<Wheel> wheel = car->AddComponent<Wheel>();

    EXPECT_EQ(Raised([] { Object::Instantiate<MirelEngine::GameObject>(nullptr); }),
              (std::pair<std::string, std::string>{"ArgumentException", "The Object you want to instantiate is null."}));
    // The type argument is deduced from the reference, so the clone comes back as a game object
    // with no cast in the test.
    Ref<MirelEngine::GameObject> copy = Object::Instantiate(car);
    Track(copy);
    ASSERT_TRUE(bool(copy));
    EXPECT_NE(copy->EngineObjectGetInstanceID(), car->EngineObjectGetInstanceID());

    EXPECT_TRUE(Object::FindObjectOfType<Brake>().IsNull());
    Ref<System::TypeArrayOf<Brake>> none = Object::FindObjectsOfType<Brake>();
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->GetLength(), 0);
    EXPECT_EQ(none->GetRuntimeClass(), System::TypeArrayOf<Brake>::StaticClass());
    Ref<System::TypeArrayOf<Wheel>> wheels = Object::FindObjectsOfType<Wheel>();
    ASSERT_EQ(wheels->GetLength(), 1);
    EXPECT_EQ((*wheels)[0].Get(), wheel.Get());
    EXPECT_EQ(Object::FindObjectOfType<Wheel>().Get(), wheel.Get());
    EXPECT_EQ(MirelEngine::Resources::FindObjectsOfTypeAll<Wheel>()->GetLength(), 1);

    // The conversion keeps nulls and refuses the first element of another class.
    using MirelEngine::Resources;
    // A null array stays null and is not turned into an empty one, in contrast to the searches
    // above.
    EXPECT_TRUE(Resources::ConvertObjects<Wheel>(nullptr).IsNull());
    // The second element is left null at first, to check that conversion keeps a null in its
    // place. Later it holds a game object, which is a valid element of this array but no Wheel, so
    // the conversion raises.
    Ref<System::TypeArrayOf<Object>> mixed = System::TypeArrayOf<Object>::New(2);
    (*mixed)[0] = wheel;
    Ref<System::TypeArrayOf<Wheel>> converted = Resources::ConvertObjects<Wheel>(mixed);
    ASSERT_EQ(converted->GetLength(), 2);
    EXPECT_EQ((*converted)[0].Get(), wheel.Get());
    EXPECT_TRUE((*converted)[1].IsNull());
    (*mixed)[1] = car;
    EXPECT_EQ(Raised([&] { Resources::ConvertObjects<Wheel>(mixed); }).first, "InvalidCastException");

    // A type that is no component gives null, also in its typed form.
    EXPECT_TRUE(car->AddComponent<MirelEngine::GameObject>().IsNull());
}

// The typed get-component is the frame's most frequent call: steady, it allocates nothing on
// either heap, for engine and script types, found or not.
TEST_F(ScriptGenericMemberTest, TypedGetComponentAllocatesNothing)
{
    Ref<MirelEngine::GameObject> car = Make("Car");
    Ref<Wheel> wheel = car->AddComponent<Wheel>();
    // Each pass makes four lookups, and three of them find something, because nothing here has a
    // Brake. A hundred passes therefore give 300.
    const auto lookups = [&] {
        int found = 0;
        for (int i = 0; i < 100; ++i)
        {
            found += !car->GetComponent<Wheel>().IsNull();
            found += !car->GetComponent<Brake>().IsNull();
            found += !car->GetComponent<MirelEngine::Transform>().IsNull();
            found += !wheel->GetComponent<MirelEngine::Transform>().IsNull();
        }
        return found;
    };
    // The first run comes before the counters are read, so that anything set up on first use is
    // not counted against the steady state.
    EXPECT_EQ(lookups(), 300);
    // Two counters are needed: this one counts allocations on the current thread, and the next one
    // gives the used size of the script heap. Whatever allocates between these readings and the
    // final checks makes the test fail, so no other work belongs there.
    const uint64_t allocationsBefore = GetThreadAllocationCount();
    const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
    EXPECT_EQ(lookups(), 300);
    EXPECT_EQ(GetThreadAllocationCount(), allocationsBefore);
    EXPECT_EQ(SR::RuntimeApiGetUsedHeapSize(), heapBefore);
}

} // namespace
