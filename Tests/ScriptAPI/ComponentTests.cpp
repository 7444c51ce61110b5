/*
 * Runs small script components against real engine managers and checks what a script sees: delayed
 * calls, coroutines, component attributes, object construction, tag queries and calls by name. The
 * scripts report by appending strings to one shared call list, which the tests take and compare.
 * The fixture registers the script classes once for the suite, and for each test installs a time
 * manager and a delayed-call manager as globals on a test clock. A test makes its objects, moves
 * time on with Frame and reads back calls, log text or raised errors. TearDown then destroys what
 * was tracked before it removes the managers.
 */
#include "Platform/Host/TimeSinceStartup.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Attributes/AttributeHelperEngine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/SetupCoroutine.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace component_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using Mirel::ScriptRuntime::TypeOf;
using script_api_test::Raised;
using Enumerator = System::Collections::IEnumerator;
using Strings = std::vector<std::string>;

// The scripts have no reference to the running test, so they report through this function-local
// list, which is built on first use.
Strings& Calls()
{
    static Strings calls;
    return calls;
}

// Swapping with an empty local leaves the shared list empty, so an expectation sees just the calls
// made since the previous take.
Strings TakeCalls()
{
    Strings calls;
    calls.swap(Calls());
    return calls;
}

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// --- Scripts ---

class Mover : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Mover, MirelEngine::MonoBehaviour, "Game", "Mover")
    void Tick() { Calls().push_back("Tick"); }
    // The body does not run when the method is called: "waiting" is logged on the first step of
    // the enumerator and "waited" on the second.
    Ref<Enumerator> WaitHalfSecond()
    {
        Calls().push_back("waiting");
        co_yield New<MirelEngine::WaitForSeconds>(0.5f);
        Calls().push_back("waited");
    }
    // Does not finish by itself, so once started it stays scheduled until something stops it. That
    // makes it fit for tests of handles and refusals.
    Ref<Enumerator> Forever()
    {
        for (;;)
            co_yield nullptr;
    }
    // Hands back the very reference it was given, so a test can compare identity. The string
    // parameter also gives a call with another argument type something to mismatch.
    Ref<System::String> Echo(Ref<System::String> text) { return text; }
    // The tests look these methods up by name through strings such as "Tick" and "Forever", so a
    // rename has to be made in those strings too.
    MIREL_METHOD(Tick)
    MIREL_METHOD(WaitHalfSecond)
    MIREL_METHOD(Forever)
    MIREL_METHOD(Echo)
};

// X and Y carry no behaviour. They serve as required types and as components to add, and the
// attribute test compares their script names as text.
class X : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(X, MirelEngine::MonoBehaviour, "Game", "X")
};
class Y : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Y, MirelEngine::MonoBehaviour, "Game", "Y")
};
// B requires X and is single and runs in edit mode; C : B requires Y and is single too.
class B : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(B, MirelEngine::MonoBehaviour, "Game", "B")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<X>)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::SingleComponentAttribute)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::EditModeScriptAttribute)
};
class C : public B
{
    // Edit mode is not repeated here, so a positive answer for C has to come from B. The single
    // rule is repeated, so that the search has two candidates to choose between.
    MIREL_CLASS(C, B, "Game", "C")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<Y>)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::SingleComponentAttribute)
};
// Two declarations directly on a script class: only the non-null types, in order.
class Twice : public MirelEngine::MonoBehaviour
{
    // Y is named by both declarations on purpose: the expected answer is X, Y, Y, so duplicates
    // are kept while unused slots are dropped.
    MIREL_CLASS(Twice, MirelEngine::MonoBehaviour, "Game", "Twice")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<X, Y>)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<Y>)
};

// A base with the macro's constructor, and a script whose constructor value-initialises it: the
// engine's binding, made before the constructors run, must survive that.
class PlainBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PlainBase, MirelEngine::MonoBehaviour, "Game", "PlainBase")
};
class ValueInitialisedBase final : public PlainBase
{
    // The base is written as PlainBase() below, which is value-initialisation. In C++ that zeroes
    // the whole base first when its default constructor is not user-provided, and this would wipe
    // a binding stored there before construction.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ValueInitialisedBase, PlainBase, "Game", "ValueInitialisedBase")
    ValueInitialisedBase()
        : PlainBase()
    {
        // Field initialisers run before this body, so the value tells three cases apart: 1 means
        // the game object was visible here, 0 means the binding was lost, and -1 means the body
        // did not run.
        boundInConstructor = get_gameObject().IsNull() ? 0 : 1;
    }
    MIREL_FIELD(int32_t, boundInConstructor) = -1;
};

void RegisterComponentTestAssembly(SR::AssemblyImage* image)
{
    // Each base is registered ahead of the class derived from it: PlainBase before
    // ValueInitialisedBase, and B before C.
    SR::RegisterClass<PlainBase>(image);
    SR::RegisterClass<ValueInitialisedBase>(image);
    SR::RegisterClass<Mover>(image);
    SR::RegisterClass<X>(image);
    SR::RegisterClass<Y>(image);
    SR::RegisterClass<B>(image);
    SR::RegisterClass<C>(image);
    SR::RegisterClass<Twice>(image);
}

// A scene on a hand-driven clock, with the delayed calls, run in frames of 0.1 s the way the player
// loop runs them.
class ScriptComponentTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static local runs the registration once per process, even if the suite is set up
        // again in a repeated run. The result is kept, so a failure to open is reported each time.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIComponentTests.dll", &RegisterComponentTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIComponentTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }

    void SetUp() override
    {
        // The clock is set and its source swapped before the time manager is created, so whatever
        // the manager reads while it initialises is already test time.
        TestClock::now = 10.0;
        m_PreviousClock = Mirel::Host::SetTimeSinceStartupSourceForTesting(&TestClock::Now);
        m_Time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetToDefaults();
        m_Time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, m_Time);
        m_Delayed = static_cast<DelayedCallManager*>(
            ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerDelayedCallManager, m_Delayed);
        // Drops calls left in the shared list, so a test starts from an empty one.
        TakeCalls();
    }

    void TearDown() override
    {
        // Objects are looked up by ID instead of being held by pointer, so one that has already
        // gone is skipped and not destroyed twice.
        for (InstanceID id : m_Made)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
        // The coroutine handles the test dropped hand their records back when they are finalised.
        SR::RuntimeApiCollect();
        // Has to come while the delayed-call manager is still installed and alive, because
        // finalisers of dropped coroutine handles run here.
        SR::RuntimeApiRunPendingFinalizers();
        // Each global slot is cleared before its manager is destroyed, so the table does not point
        // at a dead object. The managers go in the reverse order of SetUp.
        SetGlobalManager(kManagerDelayedCallManager, nullptr);
        DestroySingleObject(m_Delayed);
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(m_Time);
        Mirel::Host::SetTimeSinceStartupSourceForTesting(m_PreviousClock);
        TakeCalls();
    }

    // The order matters: time is updated first, so that every later pass sees the new frame time.
    // The fixed-step loop may run several times or not at all, as the time manager decides, and it
    // comes before the behaviour update. End-of-frame calls go last.
    void Frame()
    {
        // 0.1 has no exact binary form, so the clock gathers small rounding errors. Tests should
        // compare times with bounds and not count on an exact frame.
        TestClock::now += 0.1;
        m_Time->Update();
        m_Delayed->RunPass(DelayedCallMode::FrameStart);
        while (m_Time->StepFixedTime())
            m_Delayed->RunPass(DelayedCallMode::FixedStep);
        GetBehaviourManager().Update();
        m_Delayed->RunPass(DelayedCallMode::Frame);
        // The Frame pass runs twice per frame, so the number of passes is not the number of
        // frames.
        m_Delayed->RunPass(DelayedCallMode::Frame);
        m_Delayed->RunPass(DelayedCallMode::EndOfFrame);
    }

    // Makes the native object first, records its ID for TearDown, and returns the managed object
    // that stands for it.
    Ref<MirelEngine::GameObject> MakeGameObject(const char* name = "Thing")
    {
        ::GameObject& gameObject = CreateGameObjectFromScript(name);
        m_Made.push_back(gameObject.GetInstanceID());
        return Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&gameObject));
    }

    // The result can be null, so tests check it before use where a failed add would otherwise show
    // up as a confusing later error. The component's own ID is not recorded.
    template <class Script>
    Ref<Script> AddScript(const Ref<MirelEngine::GameObject>& gameObject)
    {
        return SR::RefCast<Script>(gameObject->AddComponent(TypeOf<Script>()));
    }

    // For objects that a test makes without MakeGameObject, such as those from a managed
    // constructor, which TearDown would otherwise not know about.
    void Track(const Ref<MirelEngine::Object>& object) { m_Made.push_back(object->EngineObjectGetInstanceID()); }

    // Reads and clears in one step, so a later check cannot match an older message.
    std::string TakeLog()
    {
        std::string text = m_Log.Text();
        m_Log.Clear();
        return text;
    }

    LogCapture m_Log;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    std::vector<InstanceID> m_Made;
    Mirel::Host::TimeSinceStartupSource m_PreviousClock = nullptr;
};

TEST_F(ScriptComponentTest, RepeatRateMustBeZeroOrAboveTheSmallestStep)
{
    Ref<Mover> mover = AddScript<Mover>(MakeGameObject());
    ASSERT_FALSE(mover.IsNull());
    // 0.000005 is above zero but below the limit of 0.00001, so it falls in the refused gap
    // between "once" and a valid repeat rate.
    EXPECT_EQ(Raised([&] { mover->InvokeRepeating(Text("Tick"), 0.0f, 0.000005f); }),
              (std::pair<std::string, std::string>{"MirelException", "Invoke repeat rate has to be larger than 0.00001F)"}));
    // The refusal must leave nothing scheduled behind.
    EXPECT_FALSE(mover->IsInvoking());

    // Rate 0 is a single delayed call.
    mover->InvokeRepeating(Text("Tick"), 0.0f, 0.0f);
    EXPECT_TRUE(mover->IsInvoking(Text("Tick")));
    // Two frames, because a call that wrongly repeated at rate 0 would have a second chance to log
    // "Tick".
    Frame();
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"Tick"});
    EXPECT_FALSE(mover->IsInvoking());
}

TEST_F(ScriptComponentTest, WaitForSecondsResumesAtTheFirstCoroutineStageAfterTheTime)
{
    Ref<Mover> mover = AddScript<Mover>(MakeGameObject());
    Frame();
    const double started = m_Time->GetDynamicTime().time;
    // Starting a coroutine runs it up to its first yield at once, so "waiting" is there before any
    // frame has passed.
    EXPECT_FALSE(mover->StartCoroutine(mover->WaitHalfSecond()).IsNull());
    EXPECT_EQ(TakeCalls(), Strings{"waiting"});
    double previous = started;
    // Ten frames of 0.1 s cover twice the wait, which bounds the loop. With a start at time t, the
    // frames land near t+0.1, t+0.2 and so on, so the coroutine should resume around the fifth.
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame();
        if (!TakeCalls().empty())
        {
            // Together the two checks pin down the frame: this one has reached the time, and the
            // one before it had not. A resume that is a frame early or a frame late fails one of
            // them.
            EXPECT_GE(m_Time->GetDynamicTime().time, started + 0.5);
            EXPECT_LT(previous, started + 0.5);
            return;
        }
        previous = m_Time->GetDynamicTime().time;
    }
    ADD_FAILURE() << "the wait never ended";
}

TEST_F(ScriptComponentTest, CoroutineByNameOnAnInactiveGameObjectIsRefusedWithBothNames)
{
    Ref<MirelEngine::GameObject> gameObject = MakeGameObject("Crate");
    Ref<Mover> mover = AddScript<Mover>(gameObject);
    gameObject->SetActive(false);
    // Discards anything logged during setup, so the text checked below comes from StartCoroutine.
    TakeLog();
    // The refusal is a null handle plus a log message, not a raised error.
    EXPECT_TRUE(mover->StartCoroutine(Text("Forever")).IsNull());
    EXPECT_TRUE(Contains(TakeLog(), "Coroutine 'Forever' couldn't be started because the the game object 'Crate' is inactive!"));
    // An inactive game object still answers component queries, and gives back the same managed
    // object.
    EXPECT_EQ(mover->GetComponent(TypeOf<Mover>()).Get(), mover.Get());
}

TEST_F(ScriptComponentTest, CoroutineHandlesStopAndAreRefusedWhenNull)
{
    Ref<Mover> mover = AddScript<Mover>(MakeGameObject());
    Ref<MirelEngine::Coroutine> handle = mover->StartCoroutine(Text("Forever"));
    ASSERT_FALSE(handle.IsNull());
    // After its first yield the coroutine is held as one delayed call. Stopping it removes that
    // call at once, without a frame having to run.
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 1u);
    mover->StopCoroutine(handle);
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
    // Raised gives the type name and the message of the error as a pair.
    EXPECT_EQ(Raised([&] { mover->StopCoroutine(Ref<MirelEngine::Coroutine>()); }),
              (std::pair<std::string, std::string>{"NullReferenceException", "(null)"}));
}

// Seen from the engine: the rules of B reach C, nearest class first; the single rule names the
// class nearest to MonoBehaviour.
TEST_F(ScriptComponentTest, ComponentRulesWalkTheClassChainUpToMonoBehaviour)
{
    using MirelEngine::AttributeHelperEngine;
    // Keeps two cases apart in the output: "<null>" is a missing array, while "null" is an empty
    // slot inside one.
    auto names = [](const Ref<System::TypeArrayOf<System::Type>>& types) {
        Strings out;
        if (types.IsNull())
            return Strings{"<null>"};
        for (const Ref<System::Type>& type : *types)
            out.push_back(type.IsNull() ? "null" : SR::ToUTF8(type->get_Name().Get()));
        return out;
    };
    // C contributes Y and its base B contributes X. With more than one declaration the empty slots
    // are left out.
    EXPECT_EQ(names(AttributeHelperEngine::GetRequiredComponents(TypeOf<C>())), (Strings{"Y", "X"}));
    // A single declaration comes back as its three slots, so the two that B leaves unused show as
    // null.
    EXPECT_EQ(names(AttributeHelperEngine::GetRequiredComponents(TypeOf<B>())), (Strings{"X", "null", "null"}));
    EXPECT_EQ(names(AttributeHelperEngine::GetRequiredComponents(TypeOf<Twice>())), (Strings{"X", "Y", "Y"}));
    // No requirement gives a null array, not an empty one.
    EXPECT_EQ(names(AttributeHelperEngine::GetRequiredComponents(TypeOf<Mover>())), Strings{"<null>"});
    EXPECT_EQ(names(AttributeHelperEngine::GetRequiredComponents(nullptr)), Strings{"<null>"});

    // Both C and B declare the rule, and the search keeps going past C, so B is the answer.
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<C>()).Get(), TypeOf<B>().Get());
    EXPECT_TRUE(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<Mover>()).IsNull());
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<C>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<Mover>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(nullptr));

}

TEST_F(ScriptComponentTest, AConstructorThatValueInitialisesItsBaseKeepsTheEngineBinding)
{
    Ref<MirelEngine::GameObject> gameObject = MakeGameObject("Holder");
    Ref<ValueInitialisedBase> script = AddScript<ValueInitialisedBase>(gameObject);
    ASSERT_FALSE(script.IsNull());
    EXPECT_EQ(script->boundInConstructor, 1);
    EXPECT_TRUE(MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(script.Get())));
    EXPECT_EQ(script->get_gameObject().Get(), gameObject.Get());
}

TEST_F(ScriptComponentTest, GameObjectConstructorsMakeAndBindTheirNativeObject)
{
    // Y is put before X, so the component order checked below can only come from this array and
    // not from the alphabet.
    Ref<System::TypeArrayOf<System::Type>> types = System::TypeArrayOf<System::Type>::New(2);
    (*types)[0] = TypeOf<Y>();
    (*types)[1] = TypeOf<X>();
    Ref<MirelEngine::GameObject> made = New<MirelEngine::GameObject>(Text("Made"), types);
    // Tracked before the first assertion, since a failed ASSERT leaves the test at once and the
    // object would stay behind.
    Track(made);
    ASSERT_TRUE(bool(made));
    EXPECT_EQ(SR::ToUTF8(made->get_name().Get()), "Made");
    Ref<MirelEngine::Component::ComponentArray> all = made->GetComponents(TypeOf<MirelEngine::Component>());
    // The Transform that comes with every game object, plus the two requested types.
    ASSERT_EQ(all->GetLength(), 3);
    EXPECT_EQ((*all)[0]->GetRuntimeClass(), MirelEngine::Transform::StaticClass());
    EXPECT_EQ((*all)[1]->GetRuntimeClass(), Y::StaticClass());
    EXPECT_EQ((*all)[2]->GetRuntimeClass(), X::StaticClass());
    EXPECT_EQ(made->get_gameObject().Get(), made.Get());
    EXPECT_EQ(made->get_transform()->get_gameObject().Get(), made.Get());
    // No component of the type: an empty Component array, not null.
    Ref<MirelEngine::Component::ComponentArray> none = made->GetComponents(TypeOf<Mover>());
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->GetLength(), 0);

    Ref<MirelEngine::GameObject> plain = New<MirelEngine::GameObject>();
    Track(plain);
    EXPECT_EQ(SR::ToUTF8(plain->get_name().Get()), "New Game Object");

    // A null type list raises after the game object exists.
    EXPECT_EQ(Raised([] { New<MirelEngine::GameObject>(Text("Listless"), nullptr); }).first, "NullReferenceException");
    // The object outlived the error and no reference to it was returned, so it is found by name,
    // both to prove that it exists and to have it destroyed.
    Ref<MirelEngine::GameObject> listless = MirelEngine::GameObject::Find(Text("Listless"));
    ASSERT_TRUE(bool(listless));
    Track(listless);
}

TEST_F(ScriptComponentTest, AComponentWithoutAGameObjectAnswersNullFalseOrNothing)
{
    ::Transform* loose = static_cast<::Transform*>(ProduceObject(::Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // A Transform produced directly, not through a game object, is what leaves the component
    // unattached.
    m_Made.push_back(loose->GetInstanceID());
    Ref<MirelEngine::Component> component =
        Ref<MirelEngine::Component>::FromObject(ObjectToScriptingObject(loose));
    ASSERT_FALSE(component.IsNull());
    EXPECT_TRUE(component->get_gameObject().IsNull());
    EXPECT_TRUE(component->GetComponent(Text("Transform")).IsNull());
    // Nothing can receive these messages; the point is that neither call raises.
    component->SendMessage(Text("Tick"));
    component->BroadcastMessage(Text("Tick"), MirelEngine::SendMessageOptions::DontRequireReceiver);
    Ref<MirelEngine::Component::ComponentList> list = MirelEngine::Component::ComponentList::New();
    component->GetComponents(TypeOf<MirelEngine::Component>(), list);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(Raised([&] { component->get_transform(); }),
              (std::pair<std::string, std::string>{"MirelException", "The component is not attached to any game object!"}));
    // Lookup by type raises, unlike the lookup by name above, which answers null.
    EXPECT_EQ(Raised([&] { component->GetComponent(TypeOf<Mover>()); }).first, "NullReferenceException");
}

// The list form of the tag query finds what the array form finds, in its order, into the caller's
// list: cleared first, its storage kept, so that a query into a grown list allocates nothing.
TEST_F(ScriptComponentTest, TagQueryIntoAListMatchesTheArrayFormAndKeepsItsStorage)
{
    using GameObjectList = MirelEngine::GameObject::GameObjectList;
    // The fixture installs no tag manager, so this test brings its own and removes it at the end.
    auto* tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    tags->ResetToDefaults();
    // The tag has to be defined before set_tag uses it below.
    tags->AddTagName(TagManager::kFirstUserTag, "Wheel");
    SetGlobalManager(kManagerTagManager, tags);
    // Made once up front, so that creating the string does not count in the allocation
    // measurements below.
    Ref<System::String> wheel = Text("Wheel");
    Ref<MirelEngine::GameObject> made[5];
    const char* tagOf[5] = {"Wheel", "Untagged", "Wheel", "Player", "Wheel"};
    for (int i = 0; i < 5; ++i)
    {
        made[i] = MakeGameObject("Tagged");
        made[i]->set_tag(Text(tagOf[i]));
    }

    // A list holding more than the query finds, and a foreign object: only the found ones stay.
    Ref<GameObjectList> list = GameObjectList::New();
    // Six entries where the query finds three, and made[1] is untagged, so any leftover shows up
    // in the count or in the comparison.
    for (int i = 0; i < 6; ++i)
        list->Add(made[1]);
    MirelEngine::GameObject::FindGameObjectsWithTag(wheel, list);
    Ref<System::TypeArrayOf<MirelEngine::GameObject>> array = MirelEngine::GameObject::FindGameObjectsWithTag(wheel);
    ASSERT_EQ(array->GetLength(), 3);
    ASSERT_EQ(list->Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*list)[i].Get(), (*array)[i].Get()) << i;
    std::vector<MirelEngine::GameObject*> found{(*list)[0].Get(), (*list)[1].Get(), (*list)[2].Get()};
    // The exact order is not laid down here, just that both forms agree on it, so both sides are
    // sorted to compare which objects were found.
    std::sort(found.begin(), found.end());
    std::vector<MirelEngine::GameObject*> wheels{made[0].Get(), made[2].Get(), made[4].Get()};
    std::sort(wheels.begin(), wheels.end());
    EXPECT_EQ(found, wheels);

    // Again into the grown list: no managed allocation, where the array form makes its array.
    const int64_t before = SR::RuntimeApiGetThreadAllocationCount();
    // The list has held six entries, so its storage has room for the three results without
    // growing.
    MirelEngine::GameObject::FindGameObjectsWithTag(wheel, list);
    EXPECT_EQ(SR::RuntimeApiGetThreadAllocationCount() - before, 0);
    EXPECT_EQ(list->Count(), 3);
    const int64_t arrayBefore = SR::RuntimeApiGetThreadAllocationCount();
    MirelEngine::GameObject::FindGameObjectsWithTag(wheel);
    EXPECT_GT(SR::RuntimeApiGetThreadAllocationCount() - arrayBefore, 0);

    // A tag nobody carries empties the list.
    MirelEngine::GameObject::FindGameObjectsWithTag(Text("Respawn"), list);
    EXPECT_EQ(list->Count(), 0);

    // An unknown or null tag raises as the array form does, and the list stays as it was; a null
    // list raises.
    list->Add(made[3]);
    using Outcome = std::pair<std::string, std::string>;
    EXPECT_EQ(Raised([&] { MirelEngine::GameObject::FindGameObjectsWithTag(Text("Boss"), list); }),
              (Outcome{"MirelException", "Tag: Boss is not defined."}));
    EXPECT_EQ(Raised([&] { MirelEngine::GameObject::FindGameObjectsWithTag(Text("Boss")); }),
              (Outcome{"MirelException", "Tag: Boss is not defined."}));
    EXPECT_EQ(Raised([&] { MirelEngine::GameObject::FindGameObjectsWithTag(nullptr, list); }).first,
              "NullReferenceException");
    // Still the one entry added before the failed queries: they raised before the list was
    // cleared.
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ((*list)[0].Get(), made[3].Get());
    EXPECT_EQ(Raised([&] { MirelEngine::GameObject::FindGameObjectsWithTag(wheel, nullptr); }).first,
              "ArgumentException");

    SetGlobalManager(kManagerTagManager, nullptr);
    DestroySingleObject(tags);
}

TEST_F(ScriptComponentTest, SetupCoroutineStepsEnumeratorsAndCallsMembersByName)
{
    using MirelEngine::SetupCoroutine;
    Ref<Mover> mover = AddScript<Mover>(MakeGameObject());
    Ref<Enumerator> routine = mover->WaitHalfSecond();
    // A zero result address is refused before the enumerator moves.
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMoveNext(routine, System::IntPtr{}); }).first, "ArgumentException");
    EXPECT_EQ(TakeCalls(), Strings{});
    // 7 is neither of the two results, so a 1 or 0 afterwards must have been written by the call.
    uint8_t more = 7;
    SetupCoroutine::InvokeMoveNext(routine, System::IntPtr{&more});
    EXPECT_EQ(more, 1);
    // Stepping by hand takes no account of the yielded wait: the second step runs to the end with
    // no time passing, and reports 0 for finished.
    SetupCoroutine::InvokeMoveNext(routine, System::IntPtr{&more});
    EXPECT_EQ(more, 0);
    EXPECT_EQ(TakeCalls(), (Strings{"waiting", "waited"}));
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMoveNext(nullptr, System::IntPtr{&more}); }).first,
              "NullReferenceException");

    Ref<System::String> hello = Text("hello");
    // Compares the objects themselves, so a copy with equal text would fail.
    EXPECT_EQ(SetupCoroutine::InvokeMember(mover, Text("Echo"), hello).GetObject(), hello.GetObject());
    // A null argument calls the method with no parameters.
    SetupCoroutine::InvokeMember(mover, Text("Tick"), nullptr);
    EXPECT_EQ(TakeCalls(), Strings{"Tick"});
    const int32_t number = 3;
    Ref<System::Object> boxed = SR::RuntimeApiObjectBox(SR::GetCoreClasses().int32, &number);
    // Echo exists but takes a string, so a boxed integer finds no match, and the error names the
    // method with its namespace and class.
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMember(mover, Text("Echo"), boxed); }),
              (std::pair<std::string, std::string>{"MissingMethodException", "Method 'Game.Mover.Echo' not found."}));
    EXPECT_EQ(Raised([&] { SetupCoroutine::InvokeMember(nullptr, Text("Tick"), nullptr); }).first,
              "NullReferenceException");
}
} // namespace
} // namespace component_tests
