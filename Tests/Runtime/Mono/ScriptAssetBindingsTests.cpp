/*
 * Exercises the script bindings of text assets and game objects against a running script runtime.
 * Two tests resolve internal calls by their script-side signature and call them as plain function
 * pointers; the others call AddComponentByType directly. They compare the managed object that
 * comes back with the native state behind it: class, native pointer, component count. The captured
 * log is shared, so it is emptied before a step whose message is checked. Tests destroy the native
 * objects they make, because the runtime and its manager carry on into the next test.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/AddComponentByType.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Misc/TextAsset.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include "Platform/ScriptRuntime/ManagedString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using GetText = ManagedString*(ManagedObject*);
using GetBytes = ScriptingArray*(ManagedObject*);

// Builds the copy from the stored length, not up to a terminator, so a NUL inside the managed
// string would show up as a difference.
std::u16string Chars(const ManagedString* string)
{
    return std::u16string(Mirel::ScriptRuntime::RuntimeApiStringChars(string),
                          size_t(Mirel::ScriptRuntime::RuntimeApiStringLength(string)));
}

ManagedObject* TypeOf(RuntimeClass* klass)
{
    return ScriptingClassGetTypeObject(klass);
}
} // namespace

// Text and bytes differ for content with an embedded NUL: the text ends at the NUL, the byte array
// keeps everything.
TEST(ScriptAssetBindings, TextAndBytesOfATextAsset)
{
    GetText* text = ResolveInternalCall<GetText>("MirelEngine.TextAsset::get_text()");
    GetBytes* bytes = ResolveInternalCall<GetBytes>("MirelEngine.TextAsset::get_bytes()");
    // A null pointer here means the signature found no registered call; stopping now avoids
    // calling through it below.
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bytes, nullptr);

    struct Case
    {
        std::string content;
        std::u16string text;
    };
    // The explicit length 4 keeps the NUL and the "c" in the content; a bare literal would stop
    // after "ab". For this case two characters of text are expected, but four bytes.
    const Case cases[] = {{std::string("ab\0c", 4), u"ab"}, {"", u""}, {"plain", u"plain"}};
    for (const Case& c : cases)
    {
        auto* asset = static_cast<TextAsset*>(ProduceObject(TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptText(core::string(c.content.data(), c.content.size()));
        ManagedObject* twin = ObjectToScriptingObject(asset);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(Chars(text(twin)), c.text);
        ScriptingArray* array = bytes(twin);
        // Fatal on a mismatch, because the comparison below reads content.size() bytes straight
        // from the array's storage.
        ASSERT_EQ(GetScriptingArrayLength(array), int32_t(c.content.size()));
        // Pins the element type as well: an array of the right length but another element class
        // would pass the length check.
        EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassOf(mono_test::Manager().GetCoreScriptingClasses().byte, 1));
        // An empty array has no element 0 whose address could be taken.
        if (!c.content.empty())
        {
            EXPECT_EQ(std::string(static_cast<const char*>(ScriptingArrayElementPtr(array, 0, 1)), c.content.size()),
                      c.content);
        }
        DestroySingleObject(asset);
    }
}

// The first add of a script class creates its MonoScript on demand; the second add finds the same
// one.
TEST(AddComponentByType, ScriptClassesGetTheirScriptOnce)
{
    GameObject& gameObject = CreateGameObjectFromScript("Builder");
    RuntimeClass* klass = MonoTestGame::PlainStart::StaticClass();
    MonoManager& manager = mono_test::Manager();
    // Holds only while nothing else in the process has left a script for this class, which is why
    // the test destroys the script at its end.
    ASSERT_EQ(manager.FindScriptForClass(klass), nullptr);
    mono_test::TakeLog();
    ManagedObject* added = AddComponentByType(gameObject, TypeOf(klass));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(added), klass);
    MonoScript* script = manager.FindScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetScriptFullClassName().c_str(), "Game.PlainStart");
    // The same object takes a second component of the class, and the pointer compared next shows
    // that no second script was made for it.
    EXPECT_NE(AddComponentByType(gameObject, TypeOf(klass)), nullptr);
    EXPECT_EQ(manager.FindScriptForClass(klass), script);
    // The components go with their game object first, then the script they were made from, which
    // the game object does not own.
    DestroyObjectHighLevel(&gameObject);
    DestroySingleObject(script);
}

TEST(AddComponentByType, EngineClassesByNameAndTheRefusals)
{
    GameObject& gameObject = CreateGameObjectFromScript(nullptr);
    mono_test::TakeLog();

    ManagedObject* twin = AddComponentByType(gameObject, TypeOf(MonoTestEngine::TestGizmo::StaticClass()));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(twin), MonoTestEngine::TestGizmo::StaticClass());
    // The transform that every new game object here starts with is index 0, so the added component
    // is index 1.
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    EXPECT_EQ(ScriptingObjectGetNativePointer(twin), &gameObject.GetComponentAtIndex(1));

    EXPECT_EQ(AddComponentByType(gameObject, TypeOf(MonoTestGame::NotAScript::StaticClass())), nullptr);
    // TakeLog empties the log as it reads it, so each check sees only the message of the call just
    // before it.
    EXPECT_TRUE(Contains(mono_test::TakeLog(), "AddComponent asking for \"NotAScript\" which is not a Mirel engine type."));
    EXPECT_EQ(AddComponentByType(gameObject, nullptr), nullptr);
    EXPECT_TRUE(Contains(mono_test::TakeLog(), "AddComponent asking for invalid type"));

    // A second transform is refused by the add, whose reason is logged.
    core::string reason;
    // Adding through the native call first yields the refusal's wording, so the test need not
    // repeat it. Class id 4 is the transform.
    EXPECT_EQ(AddComponent(gameObject, 4, nullptr, &reason), nullptr);
    // An empty reason would be found in any log and make the check below meaningless.
    ASSERT_FALSE(reason.empty());
    // Drops whatever the direct add logged, so that the reason can only come from the add by type.
    mono_test::TakeLog();
    EXPECT_EQ(AddComponentByType(gameObject, TypeOf(MonoTestEngine::Transform::StaticClass())), nullptr);
    EXPECT_TRUE(Contains(mono_test::TakeLog(), reason.c_str()));
    // Still the transform and the gizmo: none of the refused adds left a component behind.
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
    DestroyObjectHighLevel(&gameObject);
}

TEST(AddComponentByType, ReachedFromScriptsByName)
{
    using Create = void(ManagedObject*, ManagedString*);
    using Add = ManagedObject*(ManagedObject*, ManagedObject*);
    Create* create = ResolveInternalCall<Create>("MirelEngine.GameObject::Internal_CreateGameObject(MirelEngine.GameObject,System.String)");
    Add* add = ResolveInternalCall<Add>("MirelEngine.GameObject::Internal_AddComponentWithType(System.Type)");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(add, nullptr);

    ManagedObject* managed = ScriptingObjectNew(MonoTestEngine::GameObject::StaticClass());
    // Binds a native game object to the managed one, so the native pointer is read only
    // afterwards. The null name gives the default name checked below.
    create(managed, nullptr);
    auto* gameObject = static_cast<GameObject*>(ScriptingObjectGetNativePointer(managed));
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "New Game Object");
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_NE(add(managed, TypeOf(MonoTestEngine::TestGizmo::StaticClass())), nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    DestroyObjectHighLevel(gameObject);
}
