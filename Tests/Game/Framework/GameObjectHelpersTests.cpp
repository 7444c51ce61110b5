/*
 * Tests how game objects get their runtime names and how the helpers spawn, place, pool, filter
 * and destroy them. The first suite runs on the plain framework fixture and covers the name prefix
 * alone. The second runs on the pool fixture, whose recorded objects note when they wake, so a
 * test can tell when a copy became active as well as whether it is. Several of its tests make a
 * template, spawn from it and check that the template itself came out unchanged. An outer nesting
 * scope holds back activation, and a deferred destruction waits until the queue is drained.
 */
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/PoolTestScripts.h"

#include <gtest/gtest.h>

#include <string>

static std::string Prefixed(const std::string& name)
{
    // Takes the prefix from the class under test, so the expected names stay right if its text
    // changes.
    return Tarnwell::GameObjectHelpers::kRuntimeNamePrefix + name;
}

namespace
{
using Mirel::ScriptRuntime::Ref;
using System::String;
using Tarnwell::GameObjectHelpers;

class RuntimeNames : public framework_test::FrameworkTest
{
protected:
    // Opens the game's assembly without a test assembly, as this suite adds no scripts of its own.
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(RuntimeNames, ApplyingTheNameDropsTheCloneSuffixAndPrefixesOnce)
{
    struct Case
    {
        std::string name;
        std::string expected;
    };
    // The suffix goes first and the prefix is added only when it is not there yet. A name that
    // already has the prefix and ends in "(Clone)" therefore comes out the same as plain "Girder",
    // and applying the name again changes nothing. An empty name becomes the bare prefix.
    const Case cases[] = {
        {"Girder(Clone)", Prefixed("Girder")},
        {"Girder", Prefixed("Girder")},
        {Prefixed("Girder"), Prefixed("Girder")},
        {Prefixed("Girder(Clone)"), Prefixed("Girder")},
        // Only one suffix goes, and only at the end.
        {"Girder(Clone)(Clone)", Prefixed("Girder(Clone)")},
        {"(Clone)Girder", Prefixed("(Clone)Girder")},
        {"", Prefixed("")},
    };
    Ref<MirelEngine::GameObject> object = MakeGameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        object->set_name(String::New(c.name.c_str()));
        GameObjectHelpers::ApplyRuntimeName(object);
        EXPECT_EQ(object->get_name()->ToUTF8(), c.expected);
    }
}

TEST_F(RuntimeNames, AnInstantiatedCopyGetsThePrefixAndTheTemplatesName)
{
    Ref<MirelEngine::GameObject> original = MakeGameObject("Anchor");
    Ref<MirelEngine::GameObject> copy = MirelEngine::Object::Instantiate(original);
    ASSERT_EQ(copy->get_name()->ToUTF8(), "Anchor(Clone)");
    // RuntimeName puts the prefix before the whole name and keeps the suffix; ApplyRuntimeName
    // below drops the suffix before it sets the name.
    EXPECT_EQ(GameObjectHelpers::RuntimeName(copy)->ToUTF8(), Prefixed("Anchor(Clone)"));
    GameObjectHelpers::ApplyRuntimeName(copy);
    EXPECT_EQ(copy->get_name()->ToUTF8(), Prefixed("Anchor"));
    // The copy was not made through MakeGameObject, so the test destroys it itself.
    MirelEngine::Object::DestroyImmediate(copy, false);
}

TEST_F(RuntimeNames, WithRuntimePrefixDoesNotLookAtItsText)
{
    EXPECT_EQ(GameObjectHelpers::WithRuntimePrefix(String::New("Host"))->ToUTF8(), Prefixed("Host"));
    // Text that already has the prefix gets a second one. Prefixing just once is the work of
    // ApplyRuntimeName, so callers of this method must pass a bare name.
    EXPECT_EQ(GameObjectHelpers::WithRuntimePrefix(String::New(Prefixed("Host").c_str()))->ToUTF8(),
              Prefixed(Prefixed("Host")));
}
} // namespace

namespace pool_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Transform;
using MirelEngine::Vector3;
using Tarnwell::GameObjectHelpers;
using Tarnwell::SpawnActivation;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

class Spawning : public PoolTest
{
protected:
    Ref<GameObject> Named(const Ref<GameObject>& template_, const char* name, SpawnActivation activation,
                          const Ref<Transform>& parent = nullptr)
    {
        // The three empty options leave the placement to the template. A null name is passed on as
        // a null string and not as an empty one, so both inputs can be tested.
        return GameObjectHelpers::InstantiateNamed(template_, parent, std::nullopt, std::nullopt, std::nullopt,
                                                   name ? Text(name) : Ref<System::String>(), activation);
    }
};

TEST_F(Spawning, NamesComeFromTheTemplateOrTheCaller)
{
    struct Case
    {
        bool named; // InstantiateNamed, or Instantiate
        std::string templateName;
        const char* given;
        std::string expected;
    };
    // A null or empty name falls back to the template's: InstantiateNamed then adds the prefix
    // unless it is already there, while Instantiate takes the name as it is. A name from the
    // caller is used unchanged by both, so "Left" gets no prefix.
    const Case cases[] = {
        {true, "Girder", nullptr, Prefixed("Girder")},
        {true, "Girder", "", Prefixed("Girder")},
        {true, Prefixed("Girder"), "", Prefixed("Girder")},
        {true, "Girder", "Left", "Left"},
        {false, "Girder", nullptr, "Girder"},
        {false, "Girder", "", "Girder"},
        {false, "Girder", "Right", "Right"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName + " / " + (c.given ? c.given : "null"));
        Ref<GameObject> template_ = MakeRecorded(c.templateName.c_str());
        Ref<System::String> given = c.given ? Text(c.given) : Ref<System::String>();
        Ref<GameObject> made = c.named
                                   ? GameObjectHelpers::InstantiateNamed(template_, nullptr, std::nullopt, std::nullopt,
                                                                         std::nullopt, given, SpawnActivation::Active)
                                   : GameObjectHelpers::Instantiate(template_, nullptr, std::nullopt, std::nullopt,
                                                                    std::nullopt, given, SpawnActivation::Active);
        EXPECT_EQ(made->get_name()->ToUTF8(), c.expected);
        // Naming the copy must not rename the template, or the next spawn from it would start from
        // a different name.
        EXPECT_EQ(template_->get_name()->ToUTF8(), c.templateName);
    }
}

TEST_F(Spawning, ActivationFollowsTheModeAndTheTemplateKeepsItsOwnState)
{
    struct Case
    {
        bool templateActive;
        SpawnActivation activation;
        bool instanceActive;
    };
    // LikeTemplate follows the template's own state, while the other two modes override it in both
    // directions. The cast value 7 is none of these three modes, and it leaves the copy inactive
    // although the template is active.
    const Case cases[] = {
        {true, SpawnActivation::Inactive, false},       {true, SpawnActivation::LikeTemplate, true},
        {true, SpawnActivation::Active, true},          {false, SpawnActivation::LikeTemplate, false},
        {false, SpawnActivation::Active, true},         {false, SpawnActivation::Inactive, false},
        {true, static_cast<SpawnActivation>(7), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.templateActive << " " << static_cast<int>(c.activation));
        Ref<GameObject> template_ = MakeRecorded("Lamp");
        template_->SetActive(c.templateActive);
        // The template notes its own waking, so the record is emptied here to keep only what the
        // spawn causes.
        TakeHeard();
        Ref<GameObject> made = Named(template_, "lamp", c.activation);
        EXPECT_EQ(made->get_activeSelf(), c.instanceActive);
        EXPECT_EQ(template_->get_activeSelf(), c.templateActive);
        // Copied inactive: the copy wakes only when it is activated, the template not again.
        EXPECT_EQ(TakeHeard(), c.instanceActive ? "lamp Awake" : "");
    }
}

TEST_F(Spawning, ASpawnInsideAnOuterScopeActivatesWhenTheOuterScopeEnds)
{
    Ref<GameObject> template_ = MakeRecorded("Lamp");
    TakeHeard();
    // Only EXPECTs stand between Enter and Exit: a failing ASSERT would return early and leave the
    // scope open.
    Tarnwell::NestingCounter::Enter();
    Ref<GameObject> made = Named(template_, "lamp", SpawnActivation::Active);
    Ref<GameObject> child =
        GameObjectHelpers::CreateChild(Text("Empty"), nullptr, std::nullopt, std::nullopt, std::nullopt);
    // The copy was asked to be active but is held back while the outer scope is open. The template
    // is active again already, and it did not wake a second time, as the empty record below shows.
    EXPECT_FALSE(made->get_activeSelf());
    EXPECT_TRUE(template_->get_activeSelf());
    EXPECT_TRUE(child->get_activeSelf()); // its own template, reactivated
    EXPECT_EQ(TakeHeard(), "");
    // Leaving the outer scope activates the copy, so its single Awake comes here and not at the
    // spawn.
    Tarnwell::NestingCounter::Exit();
    EXPECT_TRUE(made->get_activeSelf());
    EXPECT_EQ(TakeHeard(), "lamp Awake");
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(child.Get()), false);
}

TEST_F(Spawning, PlacementIsLocalToTheParentAndDefaultsToTheTemplates)
{
    Ref<GameObject> parent = MakeGameObject("Deck");
    // The parent stands away from the origin, so that local and world positions differ and cannot
    // be mixed up unnoticed.
    parent->get_transform()->set_position(Vector3{10.0f, 0.0f, 0.0f});
    Ref<GameObject> template_ = MakeRecorded("Plank");
    template_->get_transform()->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
    template_->get_transform()->set_localScale(Vector3{2.0f, 2.0f, 2.0f});

    // Position and scale are given and the option between them is left empty, so only those two
    // replace the template's values.
    Ref<GameObject> given =
        GameObjectHelpers::Instantiate(template_, parent->get_transform(), Vector3{0.0f, 5.0f, 0.0f}, std::nullopt,
                                       Vector3{1.0f, 1.0f, 1.0f}, nullptr, SpawnActivation::Active);
    Ref<GameObject> defaults = Named(template_, "plank", SpawnActivation::Active, parent->get_transform());
    Ref<GameObject> child = GameObjectHelpers::CreateChild(Text("Marker"), parent->get_transform(),
                                                           Vector3{0.0f, 0.0f, 4.0f}, std::nullopt, std::nullopt);

    EXPECT_TRUE(given->get_transform()->get_parent() == parent->get_transform());
    // The world x of 10 is the parent's 10 plus the given local 0. Had (0, 5, 0) been taken as a
    // world position, x would be 0.
    EXPECT_EQ(given->get_transform()->get_position().x, 10.0f);
    EXPECT_EQ(given->get_transform()->get_localPosition().y, 5.0f);
    EXPECT_EQ(given->get_transform()->get_localScale().x, 1.0f);
    // Nothing was given for this copy, so the template's local z of 3 and its scale of 2 carry
    // over under the new parent.
    EXPECT_EQ(defaults->get_transform()->get_localPosition().z, 3.0f);
    EXPECT_EQ(defaults->get_transform()->get_localScale().y, 2.0f);
    EXPECT_EQ(child->get_name()->ToUTF8(), "Marker");
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_EQ(child->get_transform()->get_localPosition().z, 4.0f);
}

TEST_F(Spawning, ANullTemplateRaisesNullReferenceAndMakesNothing)
{
    // A game object comes with a transform, so counting transforms before and after shows whether
    // a failed spawn left an object behind.
    const int32_t before = MirelEngine::Object::FindObjectsOfType<Transform>()->GetLength();
    EXPECT_THROW(Named(nullptr, nullptr, SpawnActivation::Active), SR::ManagedException);
    EXPECT_THROW(GameObjectHelpers::Instantiate(nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt, nullptr,
                                                SpawnActivation::Active),
                 SR::ManagedException);
    EXPECT_EQ(MirelEngine::Object::FindObjectsOfType<Transform>()->GetLength(), before);
    // The raised exceptions must not leave an injection batch open either; the depth has to be
    // back at 0 for whatever spawns next.
    EXPECT_EQ(Tarnwell::InjectionManager::GetBatchDepth(), 0);
}

TEST_F(Spawning, DestroyReturnsPooledCopiesAndDestroyNextFrameWaitsForTheQueue)
{
    Ref<GameObject> template_ = MakeRecorded("Crate");
    // This component on the template is what makes Destroy hand its copies back for reuse; the
    // plain object below has none.
    AddScript<Tarnwell::Poolable>(template_);
    Ref<GameObject> pooled = Named(template_, nullptr, SpawnActivation::Active);
    Ref<GameObject> plain =
        GameObjectHelpers::CreateChild(Text("Plain"), nullptr, std::nullopt, std::nullopt, std::nullopt);
    GameObjectHelpers::Destroy(pooled);
    GameObjectHelpers::DestroyNextFrame(plain);
    // Both objects are switched off at once, yet both are still alive: the pooled one because it
    // is kept, the plain one because its destruction is queued.
    EXPECT_TRUE(static_cast<bool>(pooled));
    EXPECT_FALSE(pooled->get_activeSelf());
    EXPECT_TRUE(static_cast<bool>(plain));
    EXPECT_FALSE(plain->get_activeSelf());
    Tarnwell::DeferredCallQueue::Drain();
    // The reference is still held, but it converts to false because the engine object behind it is
    // gone. Queued destruction thus needs just a drain, not a frame.
    EXPECT_FALSE(static_cast<bool>(plain));
    // The pooled copy comes back.
    EXPECT_TRUE(Named(template_, nullptr, SpawnActivation::Active) == pooled);
}

TEST_F(Spawning, ComponentFiltersTakeDerivedTypesAndSkipInactiveChildren)
{
    Ref<GameObject> root = MakeRecorded("Root");
    AddScript<SelfReturner>(root);
    MakeRecorded("Active", root);
    Ref<GameObject> hidden = MakeRecorded("Hidden", root);
    hidden->SetActive(false);
    // The filters return a bare sequence without a length, so it is counted by walking it to the
    // end.
    auto count = [](const Ref<System::Collections::IEnumerable>& sequence) {
        int n = 0;
        for (Ref<System::Collections::IEnumerator> walk = sequence->GetEnumerator(); walk->MoveNext();)
            ++n;
        return n;
    };
    // The root carries a Recorder and a SelfReturner. Both are behaviours, which gives 2; one is a
    // Recorder, which gives 1; and with the transform there are 3 components.
    EXPECT_EQ(count(GameObjectHelpers::ComponentsOfType(root, SR::TypeOf<MirelEngine::MonoBehaviour>())), 2);
    EXPECT_EQ(count(GameObjectHelpers::ComponentsOfType(root, SR::TypeOf<Recorder>())), 1);
    EXPECT_EQ(count(GameObjectHelpers::ComponentsOfType(root, SR::TypeOf<MirelEngine::Component>())), 3);
    // Counts the root's own recorder and the active child's; the hidden child's is left out.
    EXPECT_EQ(count(GameObjectHelpers::ComponentsOfTypeInChildren(root, SR::TypeOf<Recorder>())), 2);
}

TEST_F(Spawning, TypedChildComponentsComeAsArraysAndLeaveOutTheValue)
{
    Ref<GameObject> root = MakeRecorded("Root");
    MakeRecorded("Active", root);
    Ref<GameObject> hidden = MakeRecorded("Hidden", root);
    hidden->SetActive(false);
    // The root's own recorder serves below as the value to leave out.
    Ref<Recorder> own = root->GetComponent<Recorder>();
    auto names = [](const Ref<System::TypeArrayOf<Recorder>>& found) {
        std::string out;
        // Joins the owners' names with commas, so one comparison checks the members, their number
        // and their order.
        for (int32_t i = 0; i < found->GetLength(); ++i)
            out += (i ? "," : "") + (*found)[i]->get_gameObject()->get_name()->ToUTF8();
        return out;
    };
    // The flag decides whether inactive children are taken: false stops at "Active", true adds
    // "Hidden". The root itself is part of the result.
    EXPECT_EQ(names(GameObjectHelpers::ComponentsInChildren<Recorder>(root, false)), "Root,Active");
    EXPECT_EQ(names(GameObjectHelpers::ComponentsInChildren<Recorder>(root, true)), "Root,Active,Hidden");
    // Leaving out the root's recorder keeps those of its children. Passing null, as in the next
    // line, leaves out nothing.
    EXPECT_EQ(names(GameObjectHelpers::ComponentsInChildrenWhere<Recorder>(root, own, true)), "Active,Hidden");
    EXPECT_EQ(names(GameObjectHelpers::ComponentsInChildrenWhere<Recorder>(root, nullptr, false)), "Root,Active");
    // A null root raises instead of giving an empty array.
    EXPECT_THROW(GameObjectHelpers::ComponentsInChildren<Recorder>(nullptr, false), SR::ManagedException);
}

TEST_F(Spawning, NameParsersReadTheFixedFormsInvariantly)
{
    struct Case
    {
        const char* name;
        bool number;
        const char* expected; // the text or the number; null: the failure's class name
        const char* failure;
    };
    // The lead-in is matched in any letter case, and the number may have a sign and spaces around
    // it, so "NUMBER_ +3 " gives 3. The two long numbers that pass are the ends of int32_t, and
    // 2147483648, one past the upper end, overflows. A comma is a format failure. A wrong lead-in,
    // or nothing behind the right one, is an invalid operation.
    const Case cases[] = {
        {"Number_12", true, "12", nullptr},
        {"number_-7", true, "-7", nullptr},
        {"NUMBER_ +3 ", true, "3", nullptr},
        {"Number_2147483647", true, "2147483647", nullptr},
        {"Number_-2147483648", true, "-2147483648", nullptr},
        {"Number_2147483648", true, nullptr, "OverflowException"},
        {"Number_1,5", true, nullptr, "FormatException"},
        {"Number_", true, nullptr, "InvalidOperationException"},
        {"Count_4", true, nullptr, "InvalidOperationException"},
        {"Text_Gate", false, "Gate", nullptr},
        {"text_Two words", false, "Two words", nullptr},
        {"Text_", false, nullptr, "InvalidOperationException"},
        {"Gate", false, nullptr, "InvalidOperationException"},
    };
    Ref<GameObject> object = MakeGameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        object->set_name(Text(c.name));
        Ref<MirelEngine::Object> engineObject(object.Get());
        try
        {
            const std::string got = c.number ? std::to_string(GameObjectHelpers::NumberFromName(engineObject))
                                             : GameObjectHelpers::TextFromName(engineObject)->ToUTF8();
            // Reaching this line means that nothing was raised. A row that expected a failure has
            // no expected text, so "a failure" stands in and the mismatch is reported; a
            // std::string must not be built from a null pointer.
            EXPECT_EQ(c.expected != nullptr ? std::string(c.expected) : std::string("a failure"), got);
        }
        catch (const SR::ManagedException& raised)
        {
            // The reverse case: when a row expected a value, "no failure" is compared with the
            // raised class name and fails readably.
            EXPECT_EQ(c.failure != nullptr ? std::string(c.failure) : std::string("no failure"),
                      std::string(SR::RuntimeApiObjectGetClass(raised.GetException())->name));
        }
    }
}
} // namespace
} // namespace pool_test
