/*
 * Tests four things on a headless engine: placeholders that build a copy of a prefab beside
 * themselves, the platform list that makes a start-up spawner skip a prefab, the component that
 * turns a legacy prefab list into entries, and the lookup of a default entry by key. Cases mostly
 * add the script under test to an inactive object, fill in its fields and only then activate it,
 * so start-up code meets finished data. Frame() and Frames() advance the engine, and results are
 * read from the object tree, the log or the recorder's text. TakeLog and TakeHeard empty what they
 * return, so cases also call them to drop earlier output.
 */
#include "Game/Framework/Components/PlatformActivator.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Utilities/ListMigration.h"
#include "Game/Utilities/PlacementSettings.h"
#include "Game/Utilities/PrefabPlaceholder.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/ActivationTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Placeholders built into their prefab copies, and the platform exclusion the start-up spawner asks.
namespace activation_test::prefab_placeholder_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::PlatformList;
using Game::PrefabPlaceholder;
using ME::GameObject;
using ME::RuntimePlatform;
using ME::Transform;

std::string NameOf(const Ref<GameObject>& object)
{
    return object->get_name()->ToUTF8();
}

class PrefabPlaceholderTest : public ActivationTest
{
protected:
    void SetUp() override
    {
        ActivationTest::SetUp();
        // SetUp runs before each test, so the lookup keeps a second script from being made for a
        // class the manager already knows.
        if (GetMonoManager()->FindScriptForClass(PrefabPlaceholder::StaticClass()) == nullptr)
            CreateMonoScriptForClass(PrefabPlaceholder::StaticClass())->Rebuild(PrefabPlaceholder::StaticClass());
    }

    // A placeholder of the prefab on a new object under the parent, added while the object is
    // inactive so that its start-up check sees the prefab; the object is then made active or not.
    Ref<PrefabPlaceholder> MakePlaceholder(const char* name, const Ref<GameObject>& prefab,
                                           const Ref<GameObject>& parent, bool active = true)
    {
        Ref<GameObject> object = MakeGameObject(name, parent);
        object->SetActive(false);
        Ref<PrefabPlaceholder> placeholder = AddScript<PrefabPlaceholder>(object);
        placeholder->prefab = prefab;
        // With false the object stays inactive and its start-up does not run, so a test has to
        // call Build or BuildRecursive itself to get a copy.
        object->SetActive(active);
        return placeholder;
    }
    // A prefab under the inactive holder with a recorder, so its copies report their awake.
    Ref<GameObject> MakeRecordedPrefab(const char* name)
    {
        Ref<GameObject> prefab = MakePrefab(name);
        // The recorder is copied along with the prefab and reports under its object's name, so a
        // copy built by "Slot" is heard as "Slot Awake", not under the prefab's name.
        AddScript<pool_test::Recorder>(prefab);
        return prefab;
    }
};

TEST_F(PrefabPlaceholderTest, BuildingTwiceGivesOneCopyInThePlaceholdersPlaceAndState)
{
    Ref<GameObject> prefab = MakeRecordedPrefab("Crate");
    // This one child lets the later child count of 1 show that the copy took the prefab's
    // hierarchy along.
    MakeGameObject("Lid", prefab);
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active);
        Ref<GameObject> holder = MakeGameObject("Holder");
        // Before and After enclose the slot, so the sibling indexes tell a copy placed right
        // behind its placeholder from one appended at the end: Before 0, Slot 1, copy 2, After 3.
        MakeGameObject("Before", holder);
        Ref<PrefabPlaceholder> placeholder = MakePlaceholder("Slot", prefab, holder, active);
        MakeGameObject("After", holder);
        Ref<Transform> place = placeholder->get_transform();
        place->set_localPosition(ME::Vector3{1.0f, 2.0f, 3.0f});
        // A quarter turn about y, as the sine and cosine of 45 degrees are both 0.70710678.
        // Position, rotation and scale are set after the placeholder's activation and before
        // Build, so the copy must take them over at the time it is built.
        place->set_localRotation(ME::Quaternion{0.0f, 0.70710678f, 0.0f, 0.70710678f});
        place->set_localScale(ME::Vector3{2.0f, 2.0f, 2.0f});
        EXPECT_FALSE(placeholder->HasInstance());

        placeholder->Build();
        ASSERT_TRUE(placeholder->HasInstance());
        Ref<GameObject> copy = placeholder->GetInstance();
        // The start-up build on the next frame and a second call make nothing more.
        Frame();
        placeholder->Build();
        // The same pointer shows that the first copy was kept, and the count of 4 that no stray
        // one stands beside it.
        EXPECT_EQ(placeholder->GetInstance().Get(), copy.Get());
        ASSERT_EQ(holder->get_transform()->get_childCount(), 4);

        EXPECT_EQ(NameOf(copy), "Slot");
        Ref<Transform> copied = copy->get_transform();
        EXPECT_EQ(copied->get_parent().Get(), holder->get_transform().Get());
        EXPECT_EQ(place->GetSiblingIndex(), 1);
        EXPECT_EQ(copied->GetSiblingIndex(), 2);
        EXPECT_FLOAT_EQ(copied->get_localPosition().y, 2.0f);
        EXPECT_FLOAT_EQ(copied->get_localRotation().y, place->get_localRotation().y);
        EXPECT_FLOAT_EQ(copied->get_localScale().z, 2.0f);
        EXPECT_EQ(copied->get_childCount(), 1);
        EXPECT_EQ(copy->get_activeSelf(), active);
        // An inactive copy gets no Awake, so nothing may be heard in the second pass. This relies
        // on TakeHeard having emptied the text in the first pass, or the earlier "Slot Awake"
        // would be found again.
        EXPECT_EQ(pool_test::TakeHeard().find("Slot Awake") != std::string::npos, active);
    }
}

// Activation of a built copy waits for the nesting counter. While the token is open the copy
// exists but is inactive; disposing the token activates it at once, with no frame in between.
TEST_F(PrefabPlaceholderTest, TheCopyOfAnActivePlaceholderWakesWhenTheOpenNestingScopeCloses)
{
    Ref<PrefabPlaceholder> placeholder = MakePlaceholder("Slot", MakeRecordedPrefab("Crate"), nullptr);
    // Drops what was heard during set-up, because the checks below compare the whole text and not
    // just a part of it.
    pool_test::TakeHeard();
    Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
    placeholder->Build();
    ASSERT_TRUE(placeholder->HasInstance());
    EXPECT_FALSE(placeholder->GetInstance()->get_activeSelf());
    EXPECT_EQ(pool_test::TakeHeard(), "");
    scope.Dispose();
    EXPECT_TRUE(placeholder->GetInstance()->get_activeSelf());
    EXPECT_EQ(pool_test::TakeHeard(), "Slot Awake");
    // A depth of 0 shows that building and waking the copy left no injection batch open.
    EXPECT_EQ(Tarnwell::InjectionManager::GetBatchDepth(), 0);
}

TEST_F(PrefabPlaceholderTest, BuildRecursiveExpandsNestedPlaceholdersInactiveOnesIncluded)
{
    // Wheel holds a placeholder of Rim; Car holds one of Wheel and an inactive one of Rim.
    Ref<GameObject> rim = MakePrefab("Rim");
    MakeGameObject("Spoke", rim);
    Ref<GameObject> wheel = MakePrefab("Wheel");
    // Activating the slot here sets only its own flag. Prefabs sit under an inactive holder, so
    // the nested placeholder does not start up and the prefab keeps its single child until a copy
    // of it is expanded.
    MakePlaceholder("RimSlot", rim, wheel);
    Ref<GameObject> car = MakePrefab("Car");
    MakePlaceholder("WheelSlot", wheel, car);
    MakePlaceholder("SpareRimSlot", rim, car, false);
    Ref<PrefabPlaceholder> placeholder = MakePlaceholder("CarSlot", car, nullptr);

    placeholder->BuildRecursive();
    Ref<Transform> carCopy = placeholder->GetInstance()->get_transform();
    // Car copy: WheelSlot, its Wheel copy, SpareRimSlot, its Rim copy.
    ASSERT_EQ(carCopy->get_childCount(), 4);
    // Each copy stands right after its placeholder and takes its name, so children 0 and 1 are
    // both called "WheelSlot" and the index tells them apart: 0 is the placeholder, 1 the copy.
    Ref<Transform> wheelCopy = carCopy->GetChild(1);
    EXPECT_EQ(NameOf(wheelCopy->get_gameObject()), "WheelSlot");
    ASSERT_EQ(wheelCopy->get_childCount(), 2);
    // Three levels down: the car copy holds the wheel copy, which holds the rim copy at index 1,
    // whose only child is the spoke.
    EXPECT_EQ(NameOf(wheelCopy->GetChild(1)->GetChild(0)->get_gameObject()), "Spoke");
    Ref<GameObject> spare = carCopy->GetChild(3)->get_gameObject();
    EXPECT_EQ(NameOf(spare), "SpareRimSlot");
    EXPECT_EQ(spare->get_transform()->get_childCount(), 1);
    // The inactive placeholder is expanded too, but its copy takes over the inactive state.
    EXPECT_FALSE(spare->get_activeSelf());
    // The prefabs themselves stay as they were.
    EXPECT_EQ(car->get_transform()->get_childCount(), 2);
    EXPECT_EQ(wheel->get_transform()->get_childCount(), 1);
}

TEST_F(PrefabPlaceholderTest, APlaceholderWithoutPrefabDisablesItselfWithAWarningAndNeverBuilds)
{
    TakeLog();
    Ref<PrefabPlaceholder> placeholder = MakePlaceholder("Slot", nullptr, nullptr);
    Frames(2);
    EXPECT_FALSE(placeholder->get_enabled());
    EXPECT_NE(TakeLog().find(PrefabPlaceholder::kMissingPrefabWarning), std::string::npos);
    placeholder->Build();
    EXPECT_FALSE(placeholder->HasInstance());
    // Only the placeholder itself bears the name. A copy would have taken it as well and made the
    // count 2.
    EXPECT_EQ(CountNamed("Slot"), 1);
}

TEST_F(PrefabPlaceholderTest, TheCopyGoesWithThePlaceholderOnlyWhenThePrefabsPoolableIsEnabled)
{
    for (const bool pooled : {true, false})
    {
        SCOPED_TRACE(pooled);
        Ref<GameObject> prefab = MakePrefab(pooled ? "Pooled" : "Kept");
        // Both prefabs carry the component, so the outcome can depend only on its enabled flag and
        // not on its presence.
        AddScript<Tarnwell::Poolable>(prefab)->set_enabled(pooled);
        Ref<GameObject> holder = MakeGameObject("Holder");
        Ref<PrefabPlaceholder> placeholder = MakePlaceholder("Slot", prefab, holder);
        // The flag already follows the prefab once the placeholder has been activated, before any
        // frame has run.
        EXPECT_EQ(placeholder->releaseWithPlaceholder, pooled);
        Frame();
        ASSERT_TRUE(placeholder->HasInstance());
        Ref<GameObject> copy = placeholder->GetInstance();

        ME::Object::Destroy(Ref<ME::Object>(placeholder->get_gameObject().Get()), 0.0f);
        // Destroy does not remove the object at once, so frames have to pass before the copy's
        // fate can be judged.
        Frames(2);
        // A released copy may be destroyed, switched off or moved elsewhere, so it counts as still
        // here only if it is alive, active and under the same holder. The aliveness test comes
        // first so that a destroyed object is not asked for its state or its transform.
        const bool stillHere =
            ME::IsAlive(Ref<ME::Object>(copy.Get())) && copy->get_activeSelf() &&
            copy->get_transform()->get_parent().Get() == holder->get_transform().Get();
        EXPECT_EQ(stillHere, !pooled);
    }
}

TEST_F(PrefabPlaceholderTest, ACopyStoredWithThePlaceholderIsRegisteredWithThePoolAtStartUp)
{
    Ref<GameObject> prefab = MakePrefab("Crate");
    AddScript<Tarnwell::Poolable>(prefab);
    Ref<GameObject> stored = MakeGameObject("Slot");
    Ref<Tarnwell::Poolable> storedPoolable = AddScript<Tarnwell::Poolable>(stored);
    // The stored copy starts out unregistered, so the later positive answer can come only from the
    // placeholder's start-up.
    ASSERT_FALSE(Tarnwell::Poolable::IsPooledInstance(storedPoolable));

    Ref<GameObject> object = MakeGameObject("Slot");
    object->SetActive(false);
    Ref<PrefabPlaceholder> placeholder = AddScript<PrefabPlaceholder>(object);
    placeholder->prefab = prefab;
    placeholder->SetInstance(stored);
    object->SetActive(true);
    // Checked before any frame, so registration has to happen during the activation itself.
    EXPECT_TRUE(Tarnwell::Poolable::IsPooledInstance(storedPoolable));
    Frame();
    EXPECT_EQ(placeholder->GetInstance().Get(), stored.Get());
    // The placeholder and the stored copy share the name, which makes 2. A newly built copy would
    // make it 3.
    EXPECT_EQ(CountNamed("Slot"), 2);

    // Clearing the instance only breaks the link. Release then has nothing to act on, and the
    // formerly stored object stays active.
    placeholder->SetInstance(nullptr);
    EXPECT_FALSE(placeholder->HasInstance());
    placeholder->Release();
    EXPECT_TRUE(stored->get_activeSelf());
}

// --- Platform exclusion ---

std::vector<int32_t> Values(const Ref<PlatformList>& list)
{
    // Plain integers in a vector let gtest compare length and order in one step and print both
    // sides on a mismatch.
    std::vector<int32_t> values;
    for (int32_t i = 0; i < list->values->Count(); ++i)
        values.push_back(static_cast<int32_t>((*list->values)[i]));
    return values;
}

TEST(PlatformExclusionList, AddKeepsValuesUniqueAndRemoveTakesTheFirstOccurrenceOnly)
{
    constexpr RuntimePlatform kAndroid = RuntimePlatform::Android;
    constexpr RuntimePlatform kPhone = RuntimePlatform::IPhonePlayer;
    const int32_t android = static_cast<int32_t>(kAndroid);
    const int32_t phone = static_cast<int32_t>(kPhone);

    Ref<PlatformList> list = SR::New<PlatformList>();
    ASSERT_FALSE(list->values.IsNull());
    // An empty list excludes nothing, so this holds on whichever platform the test runs.
    EXPECT_TRUE(list->IsActiveOnCurrentPlatform());
    list->Add(kAndroid);
    list->Add(kAndroid);
    list->Add(kPhone);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{android, phone}));
    // Removing a value that is not in the list changes nothing and raises nothing.
    list->Remove(RuntimePlatform::WindowsPlayer);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{android, phone}));
    // Stored data may hold a value twice: one removal takes the first.
    list->values->Add(kAndroid);
    // Adding through values goes past the uniqueness check, so the list is android, phone, android
    // here. Taking out the first leaves phone, android.
    list->Remove(kAndroid);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{phone, android}));
}

class PlatformExclusionTest : public ActivationTest
{
};

TEST_F(PlatformExclusionTest, TheStartUpSpawnerSkipsOnlyPrefabsThatListTheRunningPlatform)
{
    const RuntimePlatform current = ME::Application::get_platform();
    // Chosen to differ from the running platform whichever that is, so the three cases hold on
    // every machine.
    const RuntimePlatform other =
        current == RuntimePlatform::Android ? RuntimePlatform::IPhonePlayer : RuntimePlatform::Android;
    struct Case
    {
        const char* name;
        std::vector<RuntimePlatform> excluded;
        bool spawned;
    };
    // The last case puts the running platform second, so a check that looked only at the first
    // value of the list would spawn it and fail.
    const Case cases[] = {
        {"Empty", {}, true},
        {"Elsewhere", {other}, true},
        {"Here", {other, current}, false},
    };
    Ref<GameObject> host = MakeGameObject("Services");
    host->SetActive(false);
    Ref<Tarnwell::PlatformActivator> activator = AddScript<Tarnwell::PlatformActivator>(host);
    // The length has to match the number of cases, as the loop below stores one entry per case by
    // index.
    activator->entries = Tarnwell::PlatformActivator::EntryArray::New(3);
    int32_t i = 0;
    for (const Case& item : cases)
    {
        Ref<GameObject> prefab = MakePrefab(item.name);
        Ref<Game::PlatformExclusion> exclusion = AddScript<Game::PlatformExclusion>(prefab);
        for (const RuntimePlatform platform : item.excluded)
            exclusion->platforms->Add(platform);
        (*activator->entries)[i++] = SR::New<Tarnwell::PlatformActivationEntry>(prefab);
    }
    host->SetActive(true);
    // Spawned objects bear the prefab's name with a leading "~", so the prefabs themselves are not
    // counted. No frame is run, so the spawning has to happen while the host is activated.
    for (const Case& item : cases)
        EXPECT_EQ(CountNamed((std::string("~") + item.name).c_str()), item.spawned ? 1 : 0) << item.name;
}

// --- The legacy list's migration ---

class ListMigrationTest : public ActivationTest
{
protected:
    // An activator on an inactive object, whose legacy list holds the prefabs and whose entries number so many.
    Ref<Tarnwell::PlatformActivator> MakeLegacyActivator(std::initializer_list<Ref<GameObject>> prefabs,
                                                         int32_t entries)
    {
        Ref<GameObject> host = MakeGameObject("Services");
        host->SetActive(false);
        Ref<Tarnwell::PlatformActivator> activator = AddScript<Tarnwell::PlatformActivator>(host);
        activator->legacyPrefabs = Tarnwell::PlatformActivator::PrefabList::New();
        for (const Ref<GameObject>& prefab : prefabs)
            activator->legacyPrefabs->Add(prefab);
        // A negative number leaves entries unassigned, so -1 gives data with no array at all,
        // which differs from an array of length 0.
        if (entries >= 0)
            activator->entries = Tarnwell::PlatformActivator::EntryArray::New(entries);
        return activator;
    }
};

TEST_F(ListMigrationTest, TheLegacyListBecomesEntriesOnceAndTheMigrationGoes)
{
    Ref<GameObject> audio = MakePrefab("Audio");
    Ref<GameObject> social = MakePrefab("Social");
    // No array, or one of another length: converted in order. One of the list's length: kept.
    for (const int32_t entries : {-1, 1, 2})
    {
        SCOPED_TRACE(entries);
        Ref<Tarnwell::PlatformActivator> activator = MakeLegacyActivator({audio, social}, entries);
        Ref<GameObject> host = activator->get_gameObject();
        // Disabled, so that its own upgrade on enable does not run first.
        activator->set_enabled(false);
        // Added while the host is inactive, the migration waits until SetActive below runs it.
        host->AddComponent(SR::TypeOf<Game::ListMigration>());
        TakeLog();
        host->SetActive(true);
        EXPECT_NE(TakeLog().find(Game::ListMigration::kMigrationText), std::string::npos);
        // No frame has passed since the activation, so the migration must have removed itself
        // within it.
        EXPECT_FALSE(host->GetComponent<Game::ListMigration>());
        ASSERT_EQ(activator->entries->GetLength(), 2);
        // The length alone decides: both slots are still null, yet the array is kept and the
        // legacy list with it. With -1 or 1, the two prefabs become two entries.
        if (entries == 2)
        {
            EXPECT_FALSE(activator->legacyPrefabs.IsNull());
            EXPECT_TRUE((*activator->entries)[0].IsNull());
            continue;
        }
        EXPECT_TRUE(activator->legacyPrefabs.IsNull());
        EXPECT_EQ((*activator->entries)[0]->prefab.Get(), audio.Get());
        EXPECT_EQ((*activator->entries)[1]->prefab.Get(), social.Get());
    }
}

TEST_F(ListMigrationTest, WithoutAnActivatorBesideItTheMigrationFailsAndStays)
{
    Ref<GameObject> object = MakeGameObject("Lonely");
    // The object is active, so the migration runs inside AddComponent. Its exception ends up in
    // the log instead of reaching this caller, and the component remains.
    object->AddComponent(SR::TypeOf<Game::ListMigration>());
    EXPECT_NE(TakeLog().find("NullReferenceException"), std::string::npos);
    EXPECT_TRUE(object->GetComponent<Game::ListMigration>());
}

// The fixed key's first entry, through the out value and as the result; no such entry is the
// sequence's no-match error, a missing owner the null reference.
TEST_F(ListMigrationTest, TheDefaultEntryLookupTakesTheFirstEntryOfItsKey)
{
    Ref<GameObject> host = MakeGameObject("Entries");
    host->SetActive(false);
    Ref<Tarnwell::KeyedValues> owner = AddScript<Tarnwell::KeyedValues>(host);
    // Only the third entry may win: "default" is passed over because the key is matched by case,
    // and "second" comes too late.
    const char* const entries[][2] = {{"Other", "x"}, {"default", "case"}, {"Default", "first"}, {"Default", "second"}};
    owner->entries = Tarnwell::KeyedValues::EntryArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Ref<System::String>(System::String::New(entries[i][0]));
        entry->value = Ref<System::String>(System::String::New(entries[i][1]));
        (*owner->entries)[i] = entry;
    }
    Ref<System::String> value;
    EXPECT_EQ(Game::DefaultEntryLookup::Lookup(owner, value)->ToUTF8(), "first");
    EXPECT_EQ(value->ToUTF8(), "first");

    // Gives the raised exception as "class: message", or "returned" if there was none, so a
    // missing exception shows up as an ordinary mismatch of texts.
    const auto raised = [](Ref<Tarnwell::KeyedValues> from) {
        Ref<System::String> ignored;
        try
        {
            Game::DefaultEntryLookup::Lookup(from, ignored);
        }
        catch (const SR::ManagedException& failure)
        {
            return std::string(failure.GetException()->GetRuntimeClass()->name) + ": " +
                   failure.GetException()->get_Message()->ToUTF8();
        }
        return std::string("returned");
    };
    owner->entries = Tarnwell::KeyedValues::EntryArray::New(0);
    EXPECT_EQ(raised(owner), "InvalidOperationException: Sequence contains no matching element");
    // rfind with position 0 is a prefix test, so only the class is fixed here and not the message.
    EXPECT_EQ(raised(nullptr).rfind("NullReferenceException", 0), 0u);
}

} // namespace
} // namespace activation_test::prefab_placeholder_tests
