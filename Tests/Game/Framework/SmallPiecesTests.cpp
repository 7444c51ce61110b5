/*
 * Covers a range of small framework helpers, among them fallback values, debug shapes, observable
 * sources, delayed destruction, component queries and routine factories. Debug lines and callbacks
 * leave no result to return, so they are recorded in two global lists, g_Lines and g_Heard, which
 * the cases compare with the expected sequence. The suite setup redirects the engine's
 * line-drawing call into the first list, and each case starts with both empty. Cases that depend
 * on time advance the scene frame by frame or drain the deferred call queue themselves.
 */
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Objects/PersistentComponents.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Routines/Routines.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Utilities/Scene/ButtonHelper.h"
#include "Game/Framework/Utilities/Diagnostics/DebugDraw.h"
#include "Game/Framework/Utilities/Scene/DelayedSelfDestruct.h"
#include "Game/Framework/Utilities/Collections/FallbackValues.h"
#include "Game/Framework/Utilities/Collections/NamedEntryList.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Framework/Values/ObservableValue.h"
#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;
using SR::Ref;
using System::String;

// What the debug-line internal call was asked to draw.
struct Line
{
    float from[3];
    float to[3];
    float duration;
    int32_t depthTest;
    // Lets whole vectors of lines be compared. Exact float comparison works here because the
    // expected values, such as 1 and 0.5, have exact binary forms.
    bool operator==(const Line& other) const
    {
        for (int i = 0; i < 3; ++i)
            if (from[i] != other.from[i] || to[i] != other.to[i])
                return false;
        return duration == other.duration && depthTest == other.depthTest;
    }
};
std::vector<Line> g_Lines;

// Copies the coordinates out of the pointers, so the record does not depend on them after the
// call. The colour is left out, so no case can check it.
void RecordLine(const SR::BindingVector3* from, const SR::BindingVector3* to, const SR::BindingColor*, float duration,
                int32_t depthTest)
{
    g_Lines.push_back(Line{{from->x, from->y, from->z}, {to->x, to->y, to->z}, duration, depthTest});
}

// Filled by source listeners and by Dying, in the order in which they are called.
std::vector<std::string> g_Heard;

// Base of Girder, so that a query for Part has to return both types while a query for Girder must
// leave plain parts out.
class Part : public ME::MonoBehaviour
{
    MIREL_CLASS(Part, ME::MonoBehaviour, "SmallPiecesTests", "Part")
};
class Girder final : public Part
{
    MIREL_CLASS(Girder, Part, "SmallPiecesTests", "Girder")
};
// Adds one entry per OnDestroy call, so a double destruction would show as two entries.
class Dying final : public ME::MonoBehaviour
{
    MIREL_CLASS(Dying, ME::MonoBehaviour, "SmallPiecesTests", "Dying")
    void OnDestroy() { g_Heard.push_back("destroyed"); }
};
// Has no behaviour; it only serves as the asking component in the service lookup.
class Requester final : public ME::MonoBehaviour
{
    MIREL_CLASS(Requester, ME::MonoBehaviour, "SmallPiecesTests", "Requester")
};

void RegisterSmallPiecesTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Part>(image);
    SR::RegisterClass<Girder>(image);
    SR::RegisterClass<Dying>(image);
    SR::RegisterClass<Requester>(image);
}

class SmallPieces : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("SmallPiecesTests.dll", &RegisterSmallPiecesTestClasses);
        // Binds the engine's draw call by its full name, so the shapes are recorded instead of
        // drawn.
        SR::RegisterInternalCall("MirelEngine.Debug::INTERNAL_CALL_DrawLine", &RecordLine);
    }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Both lists are globals and outlive the fixture object, so they would carry one case's
        // entries into the next.
        g_Lines.clear();
        g_Heard.clear();
    }
};

TEST_F(SmallPieces, FallbackValuesTakeTheFirstThatIsSet)
{
    struct Case
    {
        float primary, secondary, fallback, expected;
    };
    // A negative number means "not set", while zero counts as set. In the first row the primary -1
    // is skipped and the secondary 0 wins over the fallback 5; in the last row -0.5 and -2 are
    // both skipped, so the fallback -7 is returned as it is.
    const Case cases[] = {
        {-1.0f, 0.0f, 5.0f, 0.0f},
        {-1.0f, -1.0f, -1.0f, -1.0f},
        {3.0f, 4.0f, 5.0f, 3.0f},
        {-0.5f, -2.0f, -7.0f, -7.0f}, // the fallback whatever its sign
    };
    Ref<Tarnwell::FallbackValues> values(SR::New<Tarnwell::FallbackValues>());
    // A fresh object has nothing set, so even its fallback is -1.
    EXPECT_EQ(values->get_Value(), -1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        values->primary = c.primary;
        values->secondary = c.secondary;
        values->set_Fallback(c.fallback);
        EXPECT_EQ(values->get_Value(), c.expected);
    }
    values->Reset();
    EXPECT_EQ(values->primary, -1.0f);
    EXPECT_EQ(values->secondary, -1.0f);
    EXPECT_EQ(values->fallback, -1.0f);
}

TEST_F(SmallPieces, DebugShapesDrawTheirLines)
{
    const ME::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    // The size is the full width: 2 gives arms that reach 1 to each side of the centre. Both
    // diagonals stay in the XY plane.
    Tarnwell::DebugDraw::Cross(Vector3{0.0f, 0.0f, 0.0f}, 2.0f, white, 0.5f);
    EXPECT_EQ(g_Lines, (std::vector<Line>{{{-1, -1, 0}, {1, 1, 0}, 0.5f, 1}, {{-1, 1, 0}, {1, -1, 0}, 0.5f, 1}}));

    using Points = Tarnwell::DebugDraw::PointArray;
    g_Lines.clear();
    Ref<Points> points(Points::New(3));
    (*points)[0] = Vector3{0, 0, 0};
    (*points)[1] = Vector3{1, 0, 0};
    (*points)[2] = Vector3{1, 2, 0};
    // Three points give two segments; the line is open, with none from the last point back to the
    // first.
    Tarnwell::DebugDraw::Polyline(points, white, 0.0f);
    EXPECT_EQ(g_Lines, (std::vector<Line>{{{0, 0, 0}, {1, 0, 0}, 0.0f, 1}, {{1, 0, 0}, {1, 2, 0}, 0.0f, 1}}));
    g_Lines.clear();
    // A single point has no segment and must draw nothing rather than read past the array.
    Tarnwell::DebugDraw::Polyline(Ref<Points>(Points::New(1)), white, 0.0f);
    EXPECT_TRUE(g_Lines.empty());
}

// --- ObservableSource ---

using Tarnwell::ObservableSource;
using Tarnwell::SourceChangedHandler;

// The handler keeps only the pointer, so the name must outlive it; callers pass string literals.
// Each call makes a new handler, so keep the returned reference if it has to be removed later.
Ref<SourceChangedHandler> Hearing(const char* name)
{
    return Ref<SourceChangedHandler>(
        SourceChangedHandler::FromLambda([name](Ref<Tarnwell::IObservableSource>) { g_Heard.push_back(name); }));
}

TEST_F(SmallPieces, ARemovalDuringNotifySkipsNoListener)
{
    using HandlerList = System::Collections::Generic::List<Ref<SourceChangedHandler>>;
    Ref<ObservableSource> source(SR::New<ObservableSource>());
    // The lambda needs its own handler, which does not exist until FromLambda returns. The list is
    // captured empty and filled afterwards, before the first notification.
    Ref<HandlerList> self(HandlerList::New());
    Ref<SourceChangedHandler> late = Hearing("late");
    // The first listener removes itself and adds another; both changes show in the same walk.
    Ref<SourceChangedHandler> first(
        SourceChangedHandler::FromLambda([source, self, late](Ref<Tarnwell::IObservableSource> from) {
            g_Heard.push_back(from.GetObject() == source.GetObject() ? "first" : "first, from elsewhere");
            EXPECT_TRUE(source->TryUnsubscribe((*self)[0]));
            source->Subscribe(late);
        }));
    self->Add(first);
    source->Subscribe(first);
    source->Subscribe(Hearing("second"));
    source->NotifyListeners();
    // Removing entry 0 moves "second" into its place, so the walk has to step its cursor back or
    // it would skip that listener. "late" is appended during the walk and is still reached in it.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first", "second", "late"}));
    g_Heard.clear();
    source->NotifyListeners();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"second", "late"}));
}

TEST_F(SmallPieces, AListenerAddedTwiceIsCalledTwiceAndRemovedOnceAtATime)
{
    Ref<ObservableSource> source(SR::New<ObservableSource>());
    Ref<SourceChangedHandler> twice = Hearing("twice");
    source->Subscribe(twice);
    source->Subscribe(twice);
    source->NotifyListeners();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"twice", "twice"}));
    // Takes out one of the two entries, so one call remains on the next walk.
    EXPECT_TRUE(source->TryUnsubscribe(twice));
    g_Heard.clear();
    source->NotifyListeners();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"twice"}));
    source->Unsubscribe(twice);
    // The plain Unsubscribe above removed the last entry, so there is nothing left and the attempt
    // reports false.
    EXPECT_FALSE(source->TryUnsubscribe(twice));
}

TEST_F(SmallPieces, AListenersErrorEndsTheWalk)
{
    Ref<ObservableSource> source(SR::New<ObservableSource>());
    Ref<SourceChangedHandler> failing(SourceChangedHandler::FromLambda([](Ref<Tarnwell::IObservableSource>) {
        g_Heard.push_back("failing");
        SR::Raise<System::InvalidOperationException>("listener failed");
    }));
    Ref<SourceChangedHandler> after = Hearing("after");
    source->Subscribe(failing);
    source->Subscribe(after);
    // The listener's exception passes through to the caller, and the listeners behind it are not
    // called.
    EXPECT_THROW(source->NotifyListeners(), SR::ManagedException);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"failing"}));
    // Outside a walk again: a removal moves no cursor.
    source->Unsubscribe(failing);
    g_Heard.clear();
    // A second walk shows that the failed one left the source usable and the remaining listener
    // subscribed.
    source->NotifyListeners();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"after"}));
}

// An observable value tells its listeners of each new reference, after storing it, and of nothing
// when the reference it holds is stored again (null included).
TEST_F(SmallPieces, AnObservableValueNotifiesOnlyWhenItsReferenceChanges)
{
    Ref<Tarnwell::ObservableValue> value(SR::New<Tarnwell::ObservableValue>());
    Ref<System::Object> first(String::New("a"));
    // Holds the same text in a separate object, to tell comparison by reference from comparison by
    // content.
    Ref<System::Object> equalText(String::New("a"));
    std::vector<System::Object*> seen;
    // The listener reads the value back from inside the call, so the recorded pointers show that
    // the new reference was stored before anyone was told.
    value->Subscribe(Ref<SourceChangedHandler>(SourceChangedHandler::FromLambda(
        [&seen, value](Ref<Tarnwell::IObservableSource>) { seen.push_back(value->get_Value().Get()); })));
    value->set_Value(nullptr);
    EXPECT_TRUE(seen.empty()) << "null stored over null";
    value->set_Value(first);
    value->set_Value(first);
    value->set_Value(equalText);
    value->set_Value(nullptr);
    value->set_Value(nullptr);
    // Six stores were made and three of them changed the reference: to the first text, to the
    // equal text and to null.
    EXPECT_EQ(seen, (std::vector<System::Object*>{first.Get(), equalText.Get(), nullptr}))
        << "an equal text is another reference";
    // The version moves with the notifications, so stores that change nothing leave it alone.
    EXPECT_EQ(value->get_Version(), 3);
}

// --- DelayedSelfDestruct ---

TEST_F(SmallPieces, DelayedSelfDestructGoesAfterItsDelay)
{
    Ref<ME::GameObject> object = MakeGameObject("Debris");
    AddScript<Dying>(object);
    AddScript<Tarnwell::DelayedSelfDestruct>(object)->delay = 0.25f;
    // Ten frames stay short of the 0.25 delay, and twenty in total go past it.
    Frames(10);
    EXPECT_FALSE(object == nullptr);
    EXPECT_TRUE(object->get_activeSelf());
    Frames(10);
    // The variable still holds its reference; it compares equal to nullptr because the engine
    // object behind it is gone.
    EXPECT_TRUE(object == nullptr);
    EXPECT_EQ(g_Heard, std::vector<std::string>{"destroyed"});
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SmallPieces, DestroyNowDeactivatesAtOnceAndDestroysOnceWhenTheQueueRuns)
{
    Ref<ME::GameObject> object = MakeGameObject("Debris");
    AddScript<Dying>(object);
    Ref<Tarnwell::DelayedSelfDestruct> destruct = AddScript<Tarnwell::DelayedSelfDestruct>(object);
    destruct->delay = 0.25f;
    Frame();
    destruct->DestroyNow();
    // Between DestroyNow and the drain, the object still exists but is inactive, so code holding
    // it in that span sees a live object.
    EXPECT_FALSE(object == nullptr);
    EXPECT_FALSE(object->get_activeSelf());
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_TRUE(object == nullptr);
    // Runs well past the delay, so a countdown still pending after DestroyNow would show up as a
    // second "destroyed" or as a log message.
    Frames(30);
    EXPECT_EQ(g_Heard, std::vector<std::string>{"destroyed"});
    EXPECT_EQ(TakeLog(), "");
}

// --- NamedEntryList ---

TEST_F(SmallPieces, NamedEntriesAreFoundByExactName)
{
    using Tarnwell::NamedEntry;
    Ref<Tarnwell::NamedEntryList> list = AddScript<Tarnwell::NamedEntryList>(MakeGameObject());
    Ref<Tarnwell::NamedEntryList::EntryArray> entries(Tarnwell::NamedEntryList::EntryArray::New(3));
    // Two equal names and one that differs only in case: the lookup has to return the earlier
    // "Sand" and keep "sand" apart.
    const char* names[] = {"Sand", "sand", "Sand"};
    for (int32_t i = 0; i < 3; ++i)
    {
        (*entries)[i] = SR::New<NamedEntry>();
        (*entries)[i]->name = String::New(names[i]);
    }
    list->entries = entries;
    EXPECT_EQ(list->Find(String::New("Sand")).Get(), (*entries)[0].Get());
    EXPECT_EQ(list->Find(String::New("sand")).Get(), (*entries)[1].Get());
    EXPECT_TRUE(list->Find(String::New("Snow")).IsNull());
    (*entries)[1] = nullptr;
    // "Snow" matches nothing, so the search must go on to the null entry, and it raises there
    // instead of skipping it.
    EXPECT_THROW(list->Find(String::New("Snow")), SR::ManagedException);
    list->entries = nullptr;
    // A missing array raises as well; null is the answer only for a name that is not in the list.
    EXPECT_THROW(list->Find(String::New("Sand")), SR::ManagedException);
}

// --- Generic members ---

TEST_F(SmallPieces, TypedComponentQueriesKeepComponentOrder)
{
    Ref<ME::GameObject> object = MakeGameObject();
    // The derived component is added first, so the expected order tells order of addition from any
    // grouping by type.
    Ref<Girder> girder = AddScript<Girder>(object);
    Ref<Part> part = AddScript<Part>(object);
    Ref<ME::GameObject> child = MakeGameObject("Child", object);
    Ref<Part> childPart = AddScript<Part>(child);
    Ref<ME::GameObject> hidden = MakeGameObject("Hidden", object);
    Ref<Part> hiddenPart = AddScript<Part>(hidden);
    // Only the object is deactivated; its component stays attached, which separates the two child
    // queries below.
    hidden->SetActive(false);

    // Runs the enumerator to its end and keeps the order. A walk is used up by this, so each check
    // asks for a new one.
    auto collect = [](Ref<System::Collections::IEnumerator> walk) {
        std::vector<System::Object*> seen;
        while (walk->MoveNext())
            seen.push_back(walk->get_Current().Get());
        return seen;
    };
    using Tarnwell::GameObjectHelpers;
    EXPECT_EQ(collect(GameObjectHelpers::ComponentsOfType<Part>(object)),
              (std::vector<System::Object*>{girder.Get(), part.Get()}));
    EXPECT_EQ(collect(GameObjectHelpers::ComponentsOfType<Girder>(object)),
              (std::vector<System::Object*>{girder.Get()}));
    // The single query returns the first match, which here is the derived Girder.
    EXPECT_EQ(GameObjectHelpers::ComponentOfType<Part>(object).Get(), girder.Get());
    EXPECT_TRUE(GameObjectHelpers::ComponentOfType<Girder>(child).IsNull());
    // The flag decides whether inactive children count: false leaves out the part on "Hidden",
    // true appends it. The object's own components come before those of its children.
    EXPECT_EQ(collect(GameObjectHelpers::ComponentsOfTypeInChildren<Part>(object, false)),
              (std::vector<System::Object*>{girder.Get(), part.Get(), childPart.Get()}));
    EXPECT_EQ(collect(GameObjectHelpers::ComponentsOfTypeInChildren<Part>(object, true)),
              (std::vector<System::Object*>{girder.Get(), part.Get(), childPart.Get(), hiddenPart.Get()}));
    // The result is not walked here, so the null object has to be rejected by the call itself and
    // not at the first MoveNext.
    EXPECT_THROW(GameObjectHelpers::ComponentsOfType<Part>(nullptr), SR::ManagedException);
    EXPECT_THROW(GameObjectHelpers::ComponentsOfTypeInChildren<Part>(nullptr, true), SR::ManagedException);
}

TEST_F(SmallPieces, PersistentComponentsSearchOnlyWhenAsked)
{
    using Tarnwell::PersistentComponents;
    // No such component exists yet, so the search finds nothing and one is made on a new object
    // with the given name.
    Ref<Part> made = PersistentComponents::FindOrCreate<Part>(String::New("Keeper"), true);
    ASSERT_FALSE(made == nullptr);
    EXPECT_EQ(made->get_gameObject()->get_name()->ToUTF8(), "Keeper");
    EXPECT_EQ(PersistentComponents::FindOrCreate<Part>(String::New("Keeper"), true).Get(), made.Get());
    // With the search turned off, a second component is made even though one with this name
    // exists.
    Ref<Part> second = PersistentComponents::FindOrCreate<Part>(String::New("Keeper"), false);
    ASSERT_FALSE(second == nullptr);
    EXPECT_NE(second.Get(), made.Get());
    // Both hosts are removed by hand so that they are not left to be found by a later search.
    for (const Ref<Part>& one : {made, second})
        ME::Object::DestroyImmediate(Ref<ME::Object>(one->get_gameObject().Get()), false);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SmallPieces, RoutineFactoriesMakeFreshUnstartedRoutines)
{
    Ref<Tarnwell::ButtonHelper> owner = AddScript<Tarnwell::ButtonHelper>(MakeGameObject());
    Ref<String> name(String::New("Profile"));
    auto first = owner->AwaitDependency<Tarnwell::ButtonHelper>(name);
    auto second = owner->AwaitDependency<Tarnwell::ButtonHelper>(name);
    // Nothing is shared between calls: the same owner and name still give two separate routines.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->state, Tarnwell::RoutineState::kNotEnumerated);
    EXPECT_EQ(first->owner.Get(), owner.Get());
    EXPECT_EQ(first->name.Get(), name.Get());
    // The name is kept in two fields, and both start out with the reference that was passed in.
    EXPECT_EQ(first->nameArgument.Get(), name.Get());
    auto completion = owner->AwaitCompletion<Tarnwell::ButtonHelper>(name);
    EXPECT_EQ(completion->state, Tarnwell::RoutineState::kNotEnumerated);
    EXPECT_EQ(completion->owner.Get(), owner.Get());

    using Retry = Tarnwell::RetryRoutine<Tarnwell::IResultOperation>;
    int32_t started = 0;
    // Counts its calls. The null it returns does not matter here, because the routine is never
    // advanced.
    Ref<Retry::Start> start(Retry::Start::FromLambda([&started]() -> Ref<Tarnwell::IResultOperation> {
        ++started;
        return nullptr;
    }));
    Ref<Retry> retry = Tarnwell::Routines::Retry<Tarnwell::IResultOperation>(start, nullptr, nullptr, 3);
    EXPECT_EQ(retry->attempts, 3);
    EXPECT_EQ(retry->start.Get(), start.Get());
    // Making the routine only stores the delegate and the number of attempts; the operation itself
    // has not been started.
    EXPECT_EQ(started, 0);
}

TEST_F(SmallPieces, FindServiceIntoStoresWhatItFinds)
{
    Ref<ME::GameObject> object = MakeGameObject();
    Ref<Tarnwell::ButtonHelper> button = AddScript<Tarnwell::ButtonHelper>(object);
    Ref<Requester> requester = AddScript<Requester>(object);
    Ref<Tarnwell::ButtonHelper> target;
    // The service sits on the same object as the requester. It is returned and also written to the
    // target, so both are compared.
    EXPECT_EQ(
        Tarnwell::ServiceRegistry::FindServiceInto<Tarnwell::ButtonHelper>(target, requester, nullptr, false).Get(),
        button.Get());
    EXPECT_EQ(target.Get(), button.Get());
}

// --- The button helper ---

TEST_F(SmallPieces, TheButtonHelperIsInjectedWithNothingToWaitFor)
{
    Ref<Tarnwell::ButtonHelper> button = AddScript<Tarnwell::ButtonHelper>(MakeGameObject());
    // With nothing to wait for, two frames are enough for injection to reach Completed, with the
    // component left enabled and nothing logged.
    Frames(2);
    EXPECT_EQ(button->get_State(), Tarnwell::OperationState::Completed);
    EXPECT_TRUE(button->get_enabled());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
