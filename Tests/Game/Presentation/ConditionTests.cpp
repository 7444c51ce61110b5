/*
 * Tests interface elements that follow a condition, and the action that restarts a bridge. The
 * fixture builds a condition source, places a view and a fader below it and runs frames, after
 * which the tests read what is shown. The condition needs both the source's switch and a ready
 * advertisement provider. The restart test stands apart: it uses a level loader and a counting
 * auto-saver, and no condition source.
 */
#include "Game/Levels/Views/ConditionViews.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Presentation/ConditionTestScripts.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Online/ConditionSource.h"
#include "ScriptAPI/Core/GameObject.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace Game::Presentation;
using Game::Online::ConditionSource;
using SR::Ref;

Ref<System::String> Name(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class ConditionTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("ConditionTests.dll", &condition_test::RegisterConditionTestClasses);
    }

    // The scheduler with one provider of the condition's kind.
    void MakeScheduler(bool ready)
    {
        Ref<ME::GameObject> host = MakeGameObject("Ads");
        host->AddComponent<Game::Online::AdScheduler>();
        Ref<condition_test::ReadyAdProvider> provider = AddScript<condition_test::ReadyAdProvider>(host);
        // The provider starts with kind 0, so it must be given the kind the condition asks for.
        provider->kind = ConditionSource::kAdKind;
        provider->ready = ready;
    }
    // A source on a parent object; the elements go below it, found up the hierarchy.
    Ref<ME::GameObject> MakeSource(bool switchOn)
    {
        Ref<ME::GameObject> host = MakeGameObject("Condition");
        AddScript<ConditionSource>(host)->switchOn = switchOn;
        return host;
    }
    Ref<ME::GameObject> Below(const Ref<ME::GameObject>& parent, const char* name)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        // Without a parent the object stays at the root, where a search up the hierarchy finds no
        // source.
        if (!parent.IsNull())
            object->get_transform()->SetParent(parent->get_transform(), false);
        return object;
    }
    // A view with one content child, and a fader with its canvas group at 0.5 alpha.
    Ref<ConditionView> MakeView(const Ref<ME::GameObject>& parent)
    {
        Ref<ME::GameObject> host = Below(parent, "View");
        // The child exists before the view is added, so the view has content to switch from its
        // first frame.
        Below(host, "Content");
        return AddScript<ConditionView>(host);
    }
    Ref<ME::CanvasGroup> MakeFader(const Ref<ME::GameObject>& parent)
    {
        Ref<ME::GameObject> host = Below(parent, "Fader");
        Ref<ME::CanvasGroup> group = host->AddComponent<ME::CanvasGroup>();
        // 0.5 is neither the shown alpha of 1 nor the 0.25 set below, so a test can tell whether
        // the fader has written to the group.
        group->set_alpha(0.5f);
        group->set_interactable(false);
        // The object is inactive while the fader is added, so that the fader wakes with its alpha
        // already set.
        host->SetActive(false);
        AddScript<ConditionFader>(host)->alphaWhenNotInteractable = 0.25f;
        host->SetActive(true);
        return group;
    }
};

TEST_F(ConditionTest, ElementsFollowTheSwitchAndTheAdvertisementsReadiness)
{
    struct Case
    {
        const char* name;
        bool switchOn;
        bool adReady;
        bool shown;
    };
    // Only the switch and the advertisement together show the elements; either one missing hides
    // them.
    const Case cases[] = {
        {"on and ready", true, true, true},
        {"off whatever the advertisement", false, true, false},
        {"on without an advertisement", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeScheduler(c.adReady);
        Ref<ME::GameObject> source = MakeSource(c.switchOn);
        Ref<ConditionView> view = MakeView(source);
        Ref<ME::CanvasGroup> group = MakeFader(source);
        Frames(2);
        EXPECT_EQ(view->get_IsShown(), c.shown);
        // The view switches its content child, which is why the child's own active flag is
        // compared.
        EXPECT_EQ(view->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf(), c.shown);
        EXPECT_EQ(group->get_interactable(), c.shown);
        EXPECT_FLOAT_EQ(group->get_alpha(), c.shown ? 1.0f : 0.25f);
        // Holds for hidden views as well: Query tells that the view is ready, not that it is
        // shown.
        EXPECT_TRUE(view->Query());
        // Both objects go before the next case, which builds its own pair. The scheduler's object
        // is looked up by name because MakeScheduler returns nothing.
        ME::Object::DestroyImmediate(Ref<ME::Object>(source.Get()), false);
        ME::Object::DestroyImmediate(Ref<ME::Object>(ME::GameObject::Find(Name("Ads")).Get()), false);
    }
}

TEST_F(ConditionTest, WithoutASourceTheElementsStayAsTheyAre)
{
    // The advertisement is ready, so the missing source is the only thing that can keep the
    // elements from showing.
    MakeScheduler(true);
    Ref<ConditionView> view = MakeView(nullptr);
    Ref<ME::CanvasGroup> group = MakeFader(nullptr);
    Frames(2);
    EXPECT_FALSE(view->get_Visible().hasValue);
    EXPECT_FALSE(view->get_IsShown());
    EXPECT_FALSE(group->get_interactable());
    EXPECT_FLOAT_EQ(group->get_alpha(), 0.5f);
    // The shared query: a behaviour injected and alive, nothing else.
    EXPECT_TRUE(ConditionQuery(Ref<System::Object>(view.GetObject())));
    EXPECT_FALSE(ConditionQuery(nullptr));
    EXPECT_FALSE(ConditionQuery(Ref<System::Object>(System::String::New("text"))));
    // Destroying the view leaves its script object reachable through the reference, so the query
    // below receives a non-null object that is no longer alive.
    ME::Object::DestroyImmediate(Ref<ME::Object>(view.Get()), false);
    EXPECT_FALSE(ConditionQuery(Ref<System::Object>(view.GetObject())));
}

// The source is switched off and there is no scheduler, yet the view shows. It depends on the
// source being ready, not on the source's condition holding, which is where it differs from
// ConditionView.
TEST_F(ConditionTest, QueryViewShowsOnceItsSourceIsReady)
{
    Ref<ME::GameObject> source = MakeSource(false);
    Ref<ME::GameObject> host = Below(source, "Query");
    Below(host, "Content");
    Ref<QueryView> view = AddScript<QueryView>(host);
    Frames(2);
    EXPECT_TRUE(view->get_IsShown());
}

TEST_F(ConditionTest, TwoQuickRestartsLoadTheBridgeTwiceAndStartOneLevelLoad)
{
    Ref<ME::GameObject> services = MakeGameObject("Services");
    Ref<condition_test::CountingAutoSaver> saver = AddScript<condition_test::CountingAutoSaver>(services);
    AddScript<Game::LoadingScreenModel>(services);
    Ref<Game::LevelLoader> loader = AddScript<Game::LevelLoader>(services);
    Ref<ME::GameObject> button = Below(services, "Restart");
    button->AddComponent<ME::UI::Button>();
    Ref<BridgeRestartAction> restart = AddScript<BridgeRestartAction>(button);
    // Lets the scripts start and receive their services before Restart uses them.
    Frames(2);
    ASSERT_FALSE(loader->get_IsLoadRunning());

    restart->Restart();
    // Kept for comparison: if the second restart began another load, the loader would hold a
    // different runner.
    Ref<Tarnwell::RoutineRunner> first = loader->loadRoutine;
    // No frame runs between the two restarts, so the second meets a load still in progress. It
    // loads the bridge again, making two loads, but leaves the running level load alone.
    restart->OnClick();
    EXPECT_EQ(saver->loads, 2);
    EXPECT_TRUE(loader->get_IsLoadRunning());
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_EQ(loader->loadRoutine.Get(), first.Get());
}

} // namespace
