/*
 * Drives an activator from the activation of its object through its pass over the entries. Usable
 * prefabs are copied beneath it, a waiting entry holds the pass until the copy's task has
 * completed or failed, and the copies are offered as service candidates at the level of the
 * activator's parent. The pass runs inside an injection batch whose depth is shared, so the tests
 * also check that the scope is left after a normal end, an error, a deactivation and a disabling.
 * Copies are looked up by the prefab's name with "~" in front.
 */
#include "Game/Framework/Components/LegacyActivationUpgrader.h"
#include "Game/Framework/Components/PlatformActivator.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/ActivationTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace activation_test::platform_activator_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Transform;
using Tarnwell::InjectionManager;
using Tarnwell::PlatformActivationEntry;
using Tarnwell::PlatformActivationMode;
using Tarnwell::PlatformActivator;

// Whether the log holds a line part made of the two texts.
bool Says(const std::string& log, std::string_view first, std::string_view second)
{
    // The first text can occur several times with different endings, as when two prefabs are
    // spawned, so the search goes on after a mismatch. A match ends inside the log at the latest
    // at its end, which keeps the start position given to compare valid.
    for (size_t at = log.find(first); at != std::string::npos; at = log.find(first, at + 1))
        if (log.compare(at + first.size(), second.size(), second) == 0)
            return true;
    return false;
}

struct EntrySpec
{
    Ref<GameObject> prefab;
    PlatformActivationMode mode = PlatformActivationMode::Spawn;
    // Leaves the slot in the array null. That differs from a null prefab, which still gives an
    // entry, only one with nothing to spawn.
    bool missing = false;
};

class PlatformActivatorTest : public ActivationTest
{
protected:
    // An activator over the entries on an inactive object; the caller activates it.
    Ref<PlatformActivator> MakeActivator(const char* name, std::initializer_list<EntrySpec> specs,
                                         const Ref<GameObject>& parent = nullptr)
    {
        Ref<GameObject> host = MakeGameObject(name, parent);
        // The host must be inactive before the script is added; otherwise the pass could start
        // before the entries are set.
        host->SetActive(false);
        Ref<PlatformActivator> activator = AddScript<PlatformActivator>(host);
        activator->entries = PlatformActivator::EntryArray::New(static_cast<int32_t>(specs.size()));
        int32_t i = 0;
        for (const EntrySpec& spec : specs)
        {
            if (!spec.missing)
            {
                Ref<PlatformActivationEntry> entry = SR::New<PlatformActivationEntry>(spec.prefab);
                entry->mode = spec.mode;
                (*activator->entries)[i] = entry;
            }
            // The index also moves past a missing entry, so the array keeps the positions of the
            // specs.
            ++i;
        }
        return activator;
    }
    // A prefab carrying a recorder, and a task when asked.
    Ref<GameObject> MakeServicePrefab(const char* name, bool withTask = false)
    {
        Ref<GameObject> prefab = MakePrefab(name);
        AddScript<pool_test::Recorder>(prefab);
        if (withTask)
            AddScript<HeldTask>(prefab);
        return prefab;
    }
    // A pass over "Tasked", whose task it waits for, then "After"; it is waiting when this returns.
    Ref<PlatformActivator> StartWaitingPass()
    {
        Ref<GameObject> tasked = MakeServicePrefab("Tasked", true);
        Ref<GameObject> after = MakeServicePrefab("After");
        Ref<PlatformActivator> activator =
            MakeActivator("Services", {{tasked, PlatformActivationMode::SpawnAndWaitForTasks}, {after}});
        // The pass runs inside this call up to its first wait. The copy of "Tasked" therefore
        // exists on return, without a frame in between, and the batch is open.
        activator->get_gameObject()->SetActive(true);
        return activator;
    }
    static Ref<GameObject> Spawned(const char* runtimeName) { return GameObject::Find(System::String::New(runtimeName)); }
    static int32_t Candidates(const Ref<PlatformActivator>& activator, const Ref<Transform>& level)
    {
        // Minus one means that the activator does not serve this level at all; zero means that it
        // does but has nothing to offer.
        Ref<Tarnwell::ServiceCandidates> candidates = activator->GetCandidates(level);
        return candidates.IsNull() ? -1 : candidates->GetLength();
    }
};

TEST_F(PlatformActivatorTest, EntriesAreSpawnedUnderTheActivatorAndServedAtItsParentLevel)
{
    Ref<GameObject> level = MakeGameObject("Level");
    Ref<GameObject> audio = MakeServicePrefab("Audio");
    Ref<GameObject> social = MakeServicePrefab("Social");
    MakeGameObject("Child", social); // a recorder-less child: its transform is one more candidate
    Ref<PlatformActivator> activator = MakeActivator("Services", {{audio}, {nullptr}, {social}}, level);
    TakeLog();
    activator->get_gameObject()->SetActive(true);

    Ref<GameObject> audioCopy = Spawned("~Audio");
    Ref<GameObject> socialCopy = Spawned("~Social");
    ASSERT_TRUE(audioCopy && socialCopy);
    EXPECT_TRUE(audioCopy->get_transform()->get_parent() == activator->get_transform());
    EXPECT_TRUE(audioCopy->get_activeSelf());
    Ref<PlatformActivator::InstanceArray> instances = activator->Instances();
    // The instances run parallel to the entries: the entry without a prefab keeps its place as a
    // null, so an index means the same in both arrays.
    ASSERT_EQ(instances->GetLength(), 3);
    EXPECT_TRUE((*instances)[0] == audioCopy->get_transform());
    EXPECT_TRUE((*instances)[1].IsNull());
    EXPECT_TRUE((*instances)[2] == socialCopy->get_transform());
    EXPECT_FALSE(InjectionManager::IsBatching());
    // Quiet without progress logging; the entry without a prefab is skipped without a word.
    EXPECT_EQ(TakeLog(), "");

    // Transform, recorder and the filter the pass gave the prefab, of each copy, and the child's
    // transform.
    EXPECT_EQ(Candidates(activator, level->get_transform()), 7);
    // The activator answers for its parent's transform only. Its own transform is not that level,
    // and neither is null, which stands for the level of activators without a parent.
    EXPECT_EQ(Candidates(activator, activator->get_transform()), -1);
    EXPECT_EQ(Candidates(activator, nullptr), -1);
    // An inactive child is no candidate.
    socialCopy->get_transform()->GetChild(0)->get_gameObject()->SetActive(false);
    // Two copies with three candidates each make six; the child's transform was the seventh.
    EXPECT_EQ(Candidates(activator, level->get_transform()), 6);
}

TEST_F(PlatformActivatorTest, ASecondActivatorFindsTheFirstOnesInstanceAndOffersNothing)
{
    Ref<GameObject> audio = MakeServicePrefab("Audio");
    Ref<PlatformActivator> first = MakeActivator("First", {{audio}});
    Ref<PlatformActivator> second = MakeActivator("Second", {{audio}});
    first->get_gameObject()->SetActive(true);
    // The order of activation decides who owns the copy: the first activator has made it, so this
    // one finds it by name and leaves its own slot null.
    second->get_gameObject()->SetActive(true);
    EXPECT_EQ(CountNamed("~Audio"), 1);
    EXPECT_TRUE((*second->Instances())[0].IsNull());
    // Both hosts have no parent, so null is the level of both. The first offers its copy's
    // transform, recorder and filter; the second answers with an empty array, not with null.
    EXPECT_EQ(Candidates(first, nullptr), 3);
    EXPECT_EQ(Candidates(second, nullptr), 0);
}

TEST_F(PlatformActivatorTest, AnExcludedPrefabIsSkippedAndAPrefabWithoutFilterGetsOne)
{
    // The task would hold the pass if the entry were waited for, and "Plain" would then not be
    // there right after the activation.
    Ref<GameObject> excluded = MakeServicePrefab("Excluded", true);
    Ref<Game::PlatformExclusion> filter = AddScript<Game::PlatformExclusion>(excluded);
    // The filter lists platforms to leave out, so adding the current one excludes the prefab here.
    filter->platforms->Add(MirelEngine::Application::get_platform());
    Ref<GameObject> plain = MakeServicePrefab("Plain");
    Ref<PlatformActivator> activator =
        MakeActivator("Services", {{excluded, PlatformActivationMode::SpawnAndWaitForTasks}, {plain}});
    activator->logProgress = true;
    TakeLog();
    activator->get_gameObject()->SetActive(true);
    // The excluded entry neither spawns nor waits.
    EXPECT_FALSE(Spawned("~Excluded"));
    EXPECT_TRUE(Spawned("~Plain"));
    const std::string log = TakeLog();
    EXPECT_FALSE(Says(log, PlatformActivator::kSpawnText, "Excluded"));
    EXPECT_TRUE(Says(log, PlatformActivator::kSpawnText, "Plain"));
    EXPECT_TRUE(Says(log, "Services", PlatformActivator::kPassEndText));
    // The filter is added to the prefab itself and not just to its copy. It excludes nothing on
    // the current platform, so the prefab is still spawned.
    Ref<Game::PlatformExclusion> added = plain->GetComponent<Game::PlatformExclusion>();
    ASSERT_TRUE(static_cast<bool>(added));
    EXPECT_TRUE(added->platforms->IsActiveOnCurrentPlatform());
    EXPECT_TRUE(((*activator->entries)[0]->GetPlatformExclusion() == filter));
}

TEST_F(PlatformActivatorTest, AWaitingEntryHoldsThePassInItsBatchUntilTheTaskCompletesOrFails)
{
    // A failed task must release the pass just as a completed one does, or a single failure would
    // hold back the entries after it for good.
    for (const int32_t finalState : {Tarnwell::RoutineTask::kCompleted, Tarnwell::RoutineTask::kFailed})
    {
        SCOPED_TRACE(finalState);
        Ref<PlatformActivator> activator = StartWaitingPass();
        Ref<GameObject> copy = Spawned("~Tasked");
        ASSERT_TRUE(static_cast<bool>(copy));
        Ref<HeldTask> task = copy->GetComponent<HeldTask>();
        Frames(3);
        EXPECT_FALSE(Spawned("~After"));
        EXPECT_TRUE(InjectionManager::IsBatching());
        // Running is not a final state, so the pass has to go on waiting.
        task->SetState(Tarnwell::RoutineTask::kRunning);
        Frames(2);
        EXPECT_FALSE(Spawned("~After"));
        task->SetState(finalState);
        Frames(2);
        EXPECT_TRUE(Spawned("~After"));
        EXPECT_FALSE(InjectionManager::IsBatching());
        // The batch ended: the task was injected and enabled with it.
        Frames(2);
        EXPECT_TRUE(task->get_enabled());
        // Takes the copies beneath the host along. Left alive, the old "~Tasked" would be found by
        // the next round's activator, which would then not make its own.
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(activator->get_gameObject().Get()), false);
    }
}

TEST_F(PlatformActivatorTest, AnErrorInsideThePassEndsItAndLeavesTheBatchScope)
{
    Ref<PlatformActivator> activator = StartWaitingPass();
    ASSERT_TRUE(InjectionManager::IsBatching());
    // The entries vanish while the pass waits: reading the next one raises.
    activator->entries = nullptr;
    // Completing the task lets the pass go on to the next entry, where it meets the null array.
    Spawned("~Tasked")->GetComponent<HeldTask>()->SetState(Tarnwell::RoutineTask::kCompleted);
    TakeLog();
    Frames(2);
    EXPECT_NE(TakeLog(), ""); // the engine reports what the pass raised
    EXPECT_FALSE(Spawned("~After"));
    // The scope has to be left on the way out of the error too; a depth that stayed above zero
    // would hold up injections everywhere else.
    EXPECT_EQ(InjectionManager::GetBatchDepth(), 0);
}

TEST_F(PlatformActivatorTest, AStoppedPassLeavesItsBatchScopeAtDisable)
{
    // The engine stops the pass when the object is deactivated; a disabled component's pass runs
    // on outside the scope and must not leave it a second time.
    for (const bool deactivateObject : {true, false})
    {
        SCOPED_TRACE(deactivateObject ? "object deactivated" : "component disabled");
        Ref<PlatformActivator> activator = StartWaitingPass();
        Ref<GameObject> host = activator->get_gameObject();
        // Fetched before the host is switched off, because the lookup by name does not find
        // inactive objects and the copy goes inactive with its parent.
        Ref<HeldTask> task = Spawned("~Tasked")->GetComponent<HeldTask>();
        ASSERT_TRUE(InjectionManager::IsBatching());
        TakeLog();
        if (deactivateObject)
            host->SetActive(false);
        else
            activator->set_enabled(false);
        // No frame has run since the switch, so the scope is left in the disabling itself and not
        // when the pass would next go on.
        EXPECT_FALSE(InjectionManager::IsBatching());

        // Injections elsewhere no longer wait for the stopped pass.
        Ref<HeldTask> elsewhere = AddScript<HeldTask>(MakeGameObject("Elsewhere"));
        Frames(2);
        EXPECT_TRUE(elsewhere->get_enabled());

        task->SetState(Tarnwell::RoutineTask::kCompleted);
        Frames(2);
        // A disabled component's pass still goes on and spawns the second entry; a deactivated
        // object's pass has been stopped and does not.
        EXPECT_EQ(static_cast<bool>(Spawned("~After")), !deactivateObject);
        EXPECT_EQ(InjectionManager::GetBatchDepth(), 0);
        EXPECT_EQ(TakeLog().find("NestingCounter"), std::string::npos);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(host.Get()), false);
        // Destroying the host disables whatever is still enabled, and this must not leave the
        // scope once more either.
        EXPECT_EQ(InjectionManager::GetBatchDepth(), 0);
    }
}

TEST_F(PlatformActivatorTest, LegacyPrefabsAreConvertedIntoEntriesBeforeThePass)
{
    Ref<GameObject> audio = MakeServicePrefab("Audio");
    Ref<GameObject> social = MakeServicePrefab("Social");
    Ref<PlatformActivator> activator = MakeActivator("Services", {});
    // The entries are null and not just empty, as the old data is held in the list of prefabs
    // alone.
    activator->entries = nullptr;
    activator->legacyPrefabs = PlatformActivator::PrefabList::New();
    activator->legacyPrefabs->Add(audio);
    activator->legacyPrefabs->Add(social);
    TakeLog();
    // The conversion and the pass both happen within this call, so the copies can be checked
    // without a frame.
    activator->get_gameObject()->SetActive(true);
    const std::string log = TakeLog();
    EXPECT_NE(log.find(PlatformActivator::kLegacyDataText), std::string::npos);
    EXPECT_NE(log.find(Game::LegacyActivationUpgrader::kUpgradeText), std::string::npos);
    // The old list is dropped once its prefabs are entries. They keep their order and get the
    // plain spawn mode, so none of them makes the pass wait.
    EXPECT_TRUE(activator->legacyPrefabs.IsNull());
    ASSERT_FALSE(activator->entries.IsNull());
    ASSERT_EQ(activator->entries->GetLength(), 2);
    EXPECT_TRUE((*activator->entries)[0]->prefab == audio);
    EXPECT_TRUE((*activator->entries)[1]->prefab == social);
    EXPECT_EQ((*activator->entries)[1]->mode, PlatformActivationMode::Spawn);
    // The upgrader has logged its text but does not stay on the object.
    EXPECT_FALSE(activator->get_gameObject()->GetComponent<Game::LegacyActivationUpgrader>());
    EXPECT_TRUE(Spawned("~Audio") && Spawned("~Social"));
}

TEST_F(PlatformActivatorTest, AMissingEntryIsReportedAndThePassGoesOn)
{
    Ref<GameObject> audio = MakeServicePrefab("Audio");
    // The empty mode has no effect, since no entry is made for a missing spec. Unlike an entry
    // without a prefab, which is passed over silently, a null slot is reported with the name of
    // the activator's object.
    Ref<PlatformActivator> activator = MakeActivator("Services", {{nullptr, {}, true}, {audio}});
    TakeLog();
    activator->get_gameObject()->SetActive(true);
    EXPECT_TRUE(Says(TakeLog(), PlatformActivator::kMissingEntryWarning, "Services"));
    EXPECT_TRUE(Spawned("~Audio"));
    EXPECT_FALSE(InjectionManager::IsBatching());
}

} // namespace
} // namespace activation_test::platform_activator_tests
