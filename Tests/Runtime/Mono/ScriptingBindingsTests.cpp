/*
 * Checks the glue that native bindings use to cross into script code: turning a managed reference
 * into its native object, reading pointers held by managed classes, and handing back arrays,
 * lists, strings and booleans. Native transforms come from the game object fixture, and their
 * managed twins are obtained through ObjectToScriptingObject. Failure paths go through
 * RaisedMessage, which takes a plain function pointer, so the tests pass their references to it in
 * static locals.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"

#include "Platform/ScriptRuntime/ManagedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
using Mirel::ScriptRuntime::ManagedException;

// A pointer-holder class: the native pointer is its first field.
class Holder : public System::Object
{
    MIREL_CLASS(Holder, System::Object, "MirelEngine", "Holder")
    MIREL_FIELD(System::IntPtr, m_Ptr);
};

std::string RaisedMessage(void (*call)(), RuntimeClass* expectedClass)
{
    try
    {
        call();
    }
    catch (const ManagedException& e)
    {
        EXPECT_EQ(ScriptingObjectGetClass(e.GetException()), expectedClass);
        return ScriptingStringToUTF8(e.GetException()->_message.Get());
    }
    ADD_FAILURE() << "nothing was raised";
    return "<none>";
}

class ScriptingBindings : public GameObjectTest
{
protected:
    void SetUp() override
    {
        BridgeTests::EnsureBridgeTestRuntime();
        GameObjectTest::SetUp();
        // SetUp runs before each test, but the class is to be registered once per process; the
        // static initializer sees to that. It comes after the runtime is brought up because it
        // needs the core image.
        static const bool registered = [] {
            Mirel::ScriptRuntime::RegisterClass<Holder>(Mirel::ScriptRuntime::RuntimeApiGetCoreImage());
            return true;
        }();
        (void)registered;
    }
};
} // namespace

TEST_F(ScriptingBindings, AccessorsFindTheNativeObjectOrRaiseWithoutMessage)
{
    Transform& transform = MakeTransform();
    ManagedObject* twin = ObjectToScriptingObject(&transform);
    // The accessors take the address of the slot holding the reference, not the reference itself.
    // ScriptingObjectToNativeOrNull takes the reference directly and answers null where the
    // accessors raise.
    EXPECT_EQ(ScriptingObjectToTransform(&twin), &transform);
    EXPECT_EQ(ScriptingObjectToComponent(&twin), &transform);
    EXPECT_EQ(ScriptingObjectToNativeOrNull<Transform>(twin), &transform);

    static ManagedObject* s_Reference;
    s_Reference = nullptr;
    EXPECT_EQ(RaisedMessage([] { ScriptingObjectToTransform(&s_Reference); },
                            System::NullReferenceException::StaticClass()),
              "");
    // A destroyed object: also for an accessor that would only read a field.
    const InstanceID id = transform.GetInstanceID();
    // The id was read first because the transform reference must not be used after this call. It
    // is then taken out of the fixture's m_Objects, as the object is already gone.
    DestroySingleObject(&transform);
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), id), m_Objects.end());
    // The managed twin outlives its native object. The reference is therefore not null, yet it
    // must raise the same exception as a null one.
    s_Reference = twin;
    EXPECT_EQ(RaisedMessage([] { ScriptingObjectToGameObject(&s_Reference); },
                            System::NullReferenceException::StaticClass()),
              "");
    EXPECT_EQ(ScriptingObjectToNativeOrNull<Transform>(twin), nullptr);
    // The static would otherwise still refer to this twin after the test has ended.
    s_Reference = nullptr;
}

TEST_F(ScriptingBindings, PointerHoldersRaiseTheirClassMessageWhenReleased)
{
    static ManagedObject* s_Holder;
    s_Holder = ScriptingObjectNew(Holder::StaticClass());
    // Only the address matters: it goes into the holder and has to come back unchanged.
    int native = 0;
    SetPointerHolderField(s_Holder, &native);
    EXPECT_EQ(GetPointerHolderNative<int>(&s_Holder, kPointerHolderReleasedMessage), &native);
    SetPointerHolderField(s_Holder, nullptr);
    RuntimeClass* nullReference = System::NullReferenceException::StaticClass();
    EXPECT_EQ(RaisedMessage([] { GetPointerHolderNative<int>(&s_Holder, kPointerHolderReleasedMessage); },
                            nullReference),
              "GetRef");
    // The same released holder gives another text here, so the message comes from the argument at
    // the call and not from the holder's class.
    EXPECT_EQ(RaisedMessage([] { GetPointerHolderNative<int>(&s_Holder, kBitStreamReleasedMessage); },
                            nullReference),
              "CHECK_PTR");
    // A null holder raises just as a holder with a null pointer does.
    s_Holder = nullptr;
    EXPECT_EQ(RaisedMessage([] { GetPointerHolderNative<int>(&s_Holder, kWWWReleasedMessage); },
                            nullReference),
              "WWW class has already been disposed.");
}

TEST_F(ScriptingBindings, ResultsListsAndArraysOfTwins)
{
    using List = System::Collections::Generic::List<BridgeTests::Ref<BridgeTests::Transform>>;
    Transform* transforms[3] = {&MakeTransform(), &MakeTransform(), &MakeTransform()};
    RuntimeClass* element = BridgeTests::Transform::StaticClass();

    ScriptingArray* array = CreateScriptingArrayOfObjects(element, transforms, 3);
    ASSERT_EQ(GetScriptingArrayLength(array), 3);
    EXPECT_EQ(ScriptingArrayGetObject(array, 2), ObjectToScriptingObject(transforms[2]));
    EXPECT_EQ(GetScriptingArrayLength(CreateScriptingArrayOfObjects(element, transforms, 0)), 0);

    List* list = List::New();
    auto twinAt = [&](int32_t i) { return ObjectToScriptingObject(transforms[i]); };
    // An empty list gets an array of exactly three elements, filled by asking the callback for
    // indices 0 to 2.
    FillScriptingResultsList(list, element, 3, twinAt);
    ScriptingListFields* fields = GetScriptingListFields(list);
    EXPECT_EQ(fields->count, 3);
    EXPECT_EQ(GetScriptingArrayLength(fields->items), 3);
    EXPECT_EQ(list->get_Count(), 3);
    // The second, shorter fill keeps the list usable in place: the count drops from 3 to 1, slot 1
    // is nulled so it no longer refers to the old twin, and the version reaches 2, one step for
    // each fill.
    FillScriptingResultsList(list, element, 1, twinAt);
    EXPECT_EQ(fields->count, 1);
    EXPECT_EQ(fields->version, 2);
    EXPECT_EQ(ScriptingArrayGetObject(fields->items, 1), nullptr);

    // The null list is rejected even though a count of 0 leaves nothing to write.
    EXPECT_EQ(RaisedMessage([] { FillScriptingResultsList(nullptr, nullptr, 0, [](int32_t) { return nullptr; }); },
                            System::ArgumentException::StaticClass()),
              "The results list cannot be null");
}

TEST_F(ScriptingBindings, ValuesCrossAsTheirManagedForms)
{
    // A nonzero value other than 1 still reads as true, while true is written as exactly 1.
    EXPECT_TRUE(ScriptingBoolToBool(2));
    EXPECT_FALSE(ScriptingBoolToBool(0));
    EXPECT_EQ(BoolToScriptingBool(true), 1);
    EXPECT_EQ(ScriptingStringFromCString(nullptr), nullptr);
    // The view carries its length, so the text runs past the embedded NUL: 3 + 1 + 3 = 7 bytes.
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringFromText(std::string_view("abc\0def", 7))),
              std::string("abc\0def", 7));

    ManagedObject* slot[2] = {nullptr, nullptr};
    ManagedObject* result = ScriptingObjectNew(BridgeTests::Transform::StaticClass());
    // The result goes into the slot just below the address passed in: given &slot[1], it lands in
    // slot[0].
    WriteFastPathResult(&slot[1], result);
    EXPECT_EQ(slot[0], result);
}
