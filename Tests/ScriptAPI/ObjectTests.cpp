/*
 * Exercises the script-side Object against real native game objects: null and equality rules after
 * destruction, names and flags, cloning, and lookup by type. The fixture creates native objects,
 * hands the tests their managed wrappers and keeps instance ids, so that TearDown can destroy
 * whatever a test left alive. Expected failures run through Raised, whose result pairs an
 * exception's type name with its message, or reads "<nothing raised>" when nothing was thrown.
 * Clones bypass the fixture's factory, so a test that instantiates must add the clone's id to
 * m_Made itself.
 */
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace object_tests
{
namespace
{
// A script class that stands for an engine class of which no object is loaded.
class TextAsset : public MirelEngine::Object
{
    MIREL_CLASS(TextAsset, MirelEngine::Object, "MirelEngine", "TextAsset")
};

// Passed by address to RuntimeApiRegisterAssembly in the last test, which ties TextAsset to the
// assembly name opened there.
void RegisterObjectTestAssembly(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<TextAsset>(image);
}

using MirelEngine::Object;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;

class ScriptObjectTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Works from ids, not pointers: many tests destroy their own objects, and a stored pointer
        // would dangle by now. An id that no longer resolves is skipped.
        for (InstanceID id : m_Made)
        {
            // The leading :: picks the native engine class; plain Object means MirelEngine::Object
            // here because of the using declaration above.
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
    }

    // The managed twin of a new game object.
    Ref<Object> Make(const char* name)
    {
        GameObject& gameObject = CreateGameObjectFromScript(name);
        // Recorded before the wrapper is made, so cleanup does not depend on the test keeping the
        // returned reference.
        m_Made.push_back(gameObject.GetInstanceID());
        return Ref<Object>::FromObject(ObjectToScriptingObject(&gameObject));
    }

    // A second wrapper bound to the same engine object, as a managed constructor's wrapper is bound.
    static Ref<Object> SecondWrapper(const Ref<Object>& of)
    {
        // Copies both the id and the cached pointer, so no second native object comes into being
        // and m_Made needs no new entry.
        Object* wrapper = Mirel::ScriptRuntime::New<Object>();
        wrapper->m_InstanceID = of->m_InstanceID;
        wrapper->m_CachedPtr = of->m_CachedPtr;
        return wrapper;
    }

    std::vector<InstanceID> m_Made;
};

std::string Text(const Ref<System::String>& text)
{
    return Mirel::ScriptRuntime::ToUTF8(text.Get());
}

TEST_F(ScriptObjectTest, DestroyedObjectReadsAsNullButKeepsItsId)
{
    Ref<Object> thing = Make("Thing");
    // Two distinct wrappers of one native object, so the equality checks below cannot pass on
    // reference identity alone.
    Ref<Object> same = SecondWrapper(thing);
    const int32_t id = thing->EngineObjectGetInstanceID();
    EXPECT_NE(id, 0);
    EXPECT_TRUE(thing == same);
    EXPECT_TRUE(MirelEngine::EngineObjectEquals(thing, same));
    // The hash is the instance id, so wrappers that compare equal also hash alike.
    EXPECT_EQ(thing->GetHashCode(), id);
    EXPECT_EQ(Text(thing->get_name()), "Thing");
    EXPECT_TRUE(Object::DoesObjectWithInstanceIDExist(id));

    // From here the wrapper itself is still a valid reference, but its native pointer reads as
    // null. Comparisons with null and the bool test follow the native state, while the id stays
    // readable.
    Object::DestroyImmediate(thing, false);
    EXPECT_TRUE(thing == nullptr);
    EXPECT_FALSE(thing != nullptr);
    EXPECT_FALSE(bool(thing));
    EXPECT_FALSE(MirelEngine::EngineObjectIsAlive(thing));
    EXPECT_EQ(thing->EngineObjectGetInstanceID(), id);
    EXPECT_EQ(thing->EngineObjectGetNativePointer(), nullptr);
    EXPECT_EQ(Raised([&] { thing->get_name(); }).first, "NullReferenceException");
    EXPECT_FALSE(Object::DoesObjectWithInstanceIDExist(id));
    EXPECT_FALSE(Object::DoesObjectWithInstanceIDExist(0));
    // A destroyed object still equals itself; the native text form says "null".
    EXPECT_TRUE(thing == thing);
    EXPECT_EQ(Text(thing->ToString()), "null");

    // Two destroyed objects of different ids differ, though each equals null.
    Ref<Object> other = Make("Other");
    Object::DestroyImmediate(other, false);
    EXPECT_FALSE(thing == other);
    EXPECT_TRUE(other == nullptr);
    EXPECT_TRUE(MirelEngine::EngineObjectNotEquals(thing, other));
}

TEST_F(ScriptObjectTest, EqualsAnyObjectTakesOtherObjectsAsNull)
{
    Ref<Object> alive = Make("Alive");
    Ref<Object> gone = Make("Gone");
    Object::DestroyImmediate(gone, false);
    // Has the same characters as the live object's name, so a comparison by name would wrongly
    // succeed.
    System::Object* text = System::String::New("Alive");
    const float number = 3.0f;
    System::Object* boxed = Mirel::ScriptRuntime::RuntimeApiObjectBox(Mirel::ScriptRuntime::GetCoreClasses().single, &number);

    // A string or a boxed float counts as null here. The live object is not null, so the result is
    // false; the destroyed one is, so the same arguments give true below.
    EXPECT_FALSE(alive->Equals(text));
    EXPECT_FALSE(alive->Equals(boxed));
    EXPECT_FALSE(alive->Equals(nullptr));
    EXPECT_TRUE(gone->Equals(text));
    EXPECT_TRUE(gone->Equals(boxed));
    EXPECT_TRUE(alive->Equals(SecondWrapper(alive).Get()));
    EXPECT_FALSE(alive->Equals(gone.Get()));
    // A null receiver of the native-object test raises; the bool test never does.
    Ref<Object> none;
    EXPECT_EQ(Raised([&] { none->EngineObjectHasNativeObject(); }).first, "NullReferenceException");
    EXPECT_FALSE(MirelEngine::EngineObjectIsAlive(none));
    // An empty reference and a wrapper of a destroyed object are equal, since both count as null.
    EXPECT_TRUE(MirelEngine::EngineObjectEquals(none, gone));
}

TEST_F(ScriptObjectTest, NamesHideFlagsAndText)
{
    Ref<Object> thing = Make("Before");
    thing->set_name(System::String::New("After"));
    EXPECT_EQ(Text(thing->get_name()), "After");
    thing->set_hideFlags(MirelEngine::HideFlags::DontSave);
    EXPECT_EQ(thing->get_hideFlags(), MirelEngine::HideFlags::DontSave);
    // The text form is the current name followed by the full script type name in parentheses, so
    // it shows the rename above.
    EXPECT_EQ(Text(thing->ToString()), "After (MirelEngine.GameObject)");
}

TEST_F(ScriptObjectTest, InstantiateChecksNullBeforeTheNativeSide)
{
    // Compares type and message together; the exception type tells which side refused:
    // ArgumentException from the managed check, NullReferenceException from the native one.
    EXPECT_EQ(Raised([] { Object::ObjectInstantiate(nullptr); }),
              std::make_pair(std::string("ArgumentException"), std::string("The Object you want to instantiate is null.")));
    EXPECT_EQ(Raised([] { Object::ObjectInstantiateAt(nullptr, MirelEngine::Vector3{}, MirelEngine::QuaternionIdentity()); })
                  .first,
              "ArgumentException");
    // The unchecked clone hands a null source to the native side, which refuses it.
    EXPECT_EQ(Raised([] { Object::Internal_CloneSingle(nullptr); }).first, "NullReferenceException");

    Ref<Object> source = Make("Crate");
    Ref<Object> copy = Object::ObjectInstantiate(source);
    // Stops the test on a null clone, since the next line dereferences it.
    ASSERT_TRUE(bool(copy));
    // Make records only what it creates itself, so without this the clone would outlive the test.
    m_Made.push_back(copy->EngineObjectGetInstanceID());
    EXPECT_EQ(Text(copy->get_name()), "Crate(Clone)");
    EXPECT_FALSE(copy == source);

    const MirelEngine::Vector3 at{1.0f, 2.0f, 3.0f};
    Ref<Object> placed = Object::ObjectInstantiateAt(source, at, MirelEngine::QuaternionEuler(0.0f, 90.0f, 0.0f));
    ASSERT_TRUE(bool(placed));
    m_Made.push_back(placed->EngineObjectGetInstanceID());
    // Goes through the common native base first and then narrows to GameObject, which is valid
    // because the source was made as a game object.
    auto* gameObject = static_cast<GameObject*>(static_cast<::Object*>(placed->EngineObjectGetNativePointer()));
    const Vector3f position = gameObject->GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);

    // A destroyed source passes the managed check and is refused natively.
    Object::DestroyImmediate(source, false);
    // The wrapper is a non-empty reference, so the result is NullReferenceException rather than
    // the ArgumentException an empty reference gave above.
    EXPECT_EQ(Raised([&] { Object::ObjectInstantiate(source); }).first, "NullReferenceException");
}

TEST_F(ScriptObjectTest, DestroyOfNothingDoesNothingAndFindOfNoneIsNull)
{
    Ref<Object> gone = Make("Gone");
    Object::DestroyImmediate(gone, false);
    // Registration has to come before the open below, which looks the assembly up by the same
    // name.
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("ScriptAPIObjectTests.dll", &RegisterObjectTestAssembly);
    ASSERT_NE(Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(), "ScriptAPIObjectTests.dll"),
              nullptr);
    // The four calls share one run: a raise from an earlier one would end it and change the
    // result, so "<nothing raised>" covers them all.
    EXPECT_EQ(Raised([&] {
                  Object::ObjectDestroyOneArg(nullptr);
                  Object::ObjectDestroyImmediateOneArg(nullptr);
                  Object::ObjectDestroyImmediateOneArg(gone);
                  Object::DontDestroyOnLoad(nullptr);
              }).first,
              "<nothing raised>");

    // No text asset is loaded; a type that is no engine object's gets no array, which raises.
    EXPECT_TRUE(Object::ObjectFindObjectOfType(System::Type::FromClass(TextAsset::StaticClass())).IsNull());
    // Mathf is a script class that does not derive from the engine's Object, which makes it a
    // valid type but an invalid search argument.
    Ref<System::Type> mathf = System::Type::FromClass(MirelEngine::Mathf::StaticClass());
    {
        // Scoped to this block, and started before the call so that the logged message is caught
        // along with the exception.
        LogCapture log;
        EXPECT_EQ(Raised([&] { Object::ObjectFindObjectOfType(mathf); }).first, "NullReferenceException");
        EXPECT_TRUE(Contains(log.Text(), "The type has to be derived from MirelEngine.Object"));
    }
    // With a live game object (and its transform) loaded, the first match comes back.
    Make("Alive");
    // Searching for the base class matches any loaded engine object, so the check asks only for a
    // live result and not for a particular one.
    EXPECT_TRUE(bool(Object::ObjectFindObjectOfType(System::Type::FromClass(Object::StaticClass()))));
}
} // namespace
} // namespace object_tests
