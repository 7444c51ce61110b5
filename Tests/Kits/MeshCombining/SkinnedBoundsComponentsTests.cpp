/*
 * Drives the bounds-fitting components and the behaviour switch on real game objects and judges
 * them by state and log. The bounds tests attach a component to a holder, fill in its source list
 * and then run frames, so start-up meets the finished setup. A start-up that succeeds leaves
 * skinnedRenderer set, and one that fails leaves it null with one line in the log. TakeLog is
 * called just before the step under test, so that the counts cover only what that step wrote.
 */
#include "Kits/MeshCombining/Components/SkinnedBoundsComponents.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

class SkinnedBoundsComponents : public MergeTest
{
protected:
    // An object with a skinned renderer over a strip of three vertices.
    Ref<ME::GameObject> Skinned(const char* name)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        Ref<ME::SkinnedMeshRenderer> renderer = object->AddComponent<ME::SkinnedMeshRenderer>();
        renderer->set_sharedMesh(StripMesh(3));
        return object;
    }
};

TEST_F(SkinnedBoundsComponents, AFailedStartUpIsOneLineAndLeavesTheComponentInert)
{
    Ref<ME::GameObject> a = Source(3, "A");
    Ref<ME::GameObject> b = Source(3, "B");
    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    struct Case
    {
        const char* name;
        bool skinned;
        Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> sources;
        // Tells an empty list from no list at all: when false, boundsSources is never assigned.
        bool listed;
        const char* line;
    };
    const Case cases[] = {
        {"a missing entry", true, {a, nullptr, b}, true, "at position 1 of"},
        {"an entry without renderer", true, {a, b, bare}, true, "at position 2 of"},
        {"no sources", true, {}, true, "no objects to fit"},
        {"no list", true, {}, false, "no objects to fit"},
        {"no skinned renderer", false, {a}, true, "has no skinned renderer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> holder = c.skinned ? Skinned("Holder") : MakeGameObject("Holder");
        Ref<SkinnedBoundsFromObjectsComponent> component = holder->AddComponent<SkinnedBoundsFromObjectsComponent>();
        if (c.listed)
        {
            // The list has to be filled before the first frame, because start-up checks the
            // entries then and reports the position of a bad one, counted from 0.
            component->boundsSources = SkinnedBoundsFromObjectsComponent::GameObjectList::New();
            for (const Ref<ME::GameObject>& source : c.sources)
                component->boundsSources->Add(source);
        }
        TakeLog();
        // Two frames, so a message repeated per frame would be counted twice and fail the count of
        // one below.
        Frames(2);
        const std::string log = TakeLog();
        EXPECT_TRUE(Contains(log, c.line)) << log;
        EXPECT_EQ(CountOf(log, "Holder"), 1u) << log;
        EXPECT_TRUE(component->skinnedRenderer.IsNull());
        // The holders all have the same name, so one left active from an earlier case could add
        // its own line to a later case's count.
        holder->SetActive(false);
    }
    Ref<SkinnedBoundsFromBonesComponent> bones = MakeGameObject("Boneless")->AddComponent<SkinnedBoundsFromBonesComponent>();
    TakeLog();
    Frames(3);
    EXPECT_EQ(CountOf(TakeLog(), "Boneless has no skinned renderer"), 1u);
    EXPECT_TRUE(bones->skinnedRenderer.IsNull());
}

TEST_F(SkinnedBoundsComponents, ValidComponentsRefitEveryFrame)
{
    Ref<ME::GameObject> a = Source(3, "A");
    Ref<ME::GameObject> holder = Skinned("Holder");
    Ref<SkinnedBoundsFromObjectsComponent> component = holder->AddComponent<SkinnedBoundsFromObjectsComponent>();
    component->boundsSources = SkinnedBoundsFromObjectsComponent::GameObjectList::New();
    component->boundsSources->Add(a);
    Ref<SkinnedBoundsFromBonesComponent> bones = Skinned("Bones")->AddComponent<SkinnedBoundsFromBonesComponent>();
    Frames(1);
    EXPECT_FALSE(component->skinnedRenderer.IsNull());
    EXPECT_FALSE(bones->skinnedRenderer.IsNull());
    EXPECT_FALSE(component->skinnedRenderer->get_updateWhenOffscreen());
    // The renderer follows the source as it moves.
    a->get_transform()->set_position(Vector3{40, 0, 0});
    Frames(1);
    // The comparison is strict: a box that merely touches the object's new position at x = 40 does
    // not pass, so part of the fitted strip has to lie beyond it.
    const ME::Bounds bounds = component->skinnedRenderer->get_bounds();
    EXPECT_GT(bounds.BoundsGetMax().x, 40.0f);
}

TEST_F(SkinnedBoundsComponents, TheSwitchSkipsDestroyedBehaviours)
{
    Ref<ME::GameObject> holder = MakeGameObject("Switch");
    Ref<BehaviourListSwitchComponent> toggle = holder->AddComponent<BehaviourListSwitchComponent>();
    // The switch component stands in here as a plain Behaviour with an enabled flag; these three
    // never switch anything themselves.
    Ref<ME::Behaviour> first(MakeGameObject("First")->AddComponent<BehaviourListSwitchComponent>().Get());
    Ref<ME::Behaviour> gone(MakeGameObject("Gone")->AddComponent<BehaviourListSwitchComponent>().Get());
    Ref<ME::Behaviour> last(MakeGameObject("Last")->AddComponent<BehaviourListSwitchComponent>().Get());
    for (const Ref<ME::Behaviour>& behaviour : {first, gone, last})
        toggle->behaviours->Add(behaviour);
    toggle->behaviours->Add(nullptr);
    // Destroyed only after it was listed, so the list now reads first, destroyed, last, null.
    // Since last comes after the dead entry, its flag shows that the loop goes on past it.
    ME::Object::DestroyImmediate(Ref<ME::Object>(gone.Get()), false);
    toggle->DisableAll();
    EXPECT_FALSE(first->get_enabled());
    EXPECT_FALSE(last->get_enabled());
    toggle->EnableAll();
    EXPECT_TRUE(first->get_enabled());
    EXPECT_TRUE(last->get_enabled());
    TakeLog();
    toggle->CheckSkinnedRenderer();
    EXPECT_EQ(CountOf(TakeLog(), "Switch switches behaviours"), 1u);
}

} // namespace
} // namespace merge_test
