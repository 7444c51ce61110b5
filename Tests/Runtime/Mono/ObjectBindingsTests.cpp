/*
 * Drives the engine's object, component, game object and transform internal calls by their
 * registered names and checks what they return against the native state. Tests resolve function
 * pointers with Call, pass managed twins obtained through Twin, and compare twins, native getters,
 * log text or the exception that Raised reports. A global environment registers the calls once
 * before the tests run, and the fixture installs a tag manager around each test. TakeLog and
 * TakeCalls hand over what has been recorded, so a test also calls them just to drop earlier
 * entries before the step it examines.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ObjectBindingsTestGame
{
// Detaches its parent's children while its own game object is being destroyed, whose re-parent
// the transform then refuses.
class Detacher : public ScriptComponentTests::MonoBehaviour
{
    MIREL_CLASS(Detacher, ScriptComponentTests::MonoBehaviour, "Game", "Detacher")
    void OnDestroy()
    {
        // The managed instance is turned into its native component to reach the hierarchy. The
        // parent is used without a check, so this script must sit on a game object that has one.
        auto* behaviour = static_cast<::MonoBehaviour*>(ScriptingObjectGetNativePointer(this));
        Transform* parent = behaviour->GetGameObject().GetTransform().GetParent();
        // Read before the detach, so the count still includes the game object that is being
        // destroyed.
        s_ChildrenSeen = parent->GetChildrenCount();
        // The parent's list holds a child that refuses to move at this moment, so the call has to
        // get past it to reach the remaining children.
        ResolveInternalCall<void(ManagedObject*)>("MirelEngine.Transform::DetachChildren")(
            ObjectToScriptingObject(parent));
    }
    // Static so that the test can read it after the instance is destroyed. It stays 0 until the
    // first OnDestroy runs and then keeps the latest count.
    static inline int s_ChildrenSeen = 0;
};

// Handed to the runtime as a callback for the test assembly. A further script class for that
// assembly would be registered here as well.
void RegisterAssembly(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<Detacher>(image);
}

// Makes the test assembly available on first use, then gives the class to attach. Tests get the
// class through here so that the assembly is opened before the class is used.
RuntimeClass* DetacherClass()
{
    // A function-local static runs its initializer once, so later calls skip the registration and
    // the opening.
    static const bool opened = [] {
        // Registration ties the name to the callback and has to come before the opening, which
        // asks for the assembly by the same name.
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("ObjectBindingsTests.dll", &RegisterAssembly);
        Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(),
                                                     "ObjectBindingsTests.dll");
        return true;
    }();
    (void)opened;
    return Detacher::StaticClass();
}
} // namespace ObjectBindingsTestGame

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using internal_call_testing::String;
using internal_call_testing::TypeOf;
using internal_call_testing::Text;

using ManagedTransform = ScriptComponentTests::Transform;

// Takes a reference, so a null argument is passed to the calls as a plain nullptr instead. The
// tests compare twins by pointer and rely on a live object giving the same twin each time.
ManagedObject* Twin(Object& object)
{
    return ObjectToScriptingObject(&object);
}

// The whole process calls the engine's internal calls as compiled scripts find them.
class RegisteredInternalCalls : public testing::Environment
{
public:
    // GoogleTest runs this before the first test of the program, so the calls are in place by the
    // time a test body resolves one by name.
    void SetUp() override { RegisterAllInternalCalls(); }
};
// The variable exists for its initializer, which adds the environment during static
// initialization, before the tests are started. GoogleTest takes ownership of the environment and
// deletes it, so nothing here may do so.
[[maybe_unused]] testing::Environment* const s_InternalCalls =
    testing::AddGlobalTestEnvironment(new RegisteredInternalCalls);

// The suite's fixture with a tag manager holding the default tags and "Enemy".
class ObjectBindings : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The defaults are set first and the extra tag is added afterwards, so the reset cannot
        // drop it.
        m_Tags->ResetToDefaults();
        m_Tags->AddTagName(TagManager::kFirstUserTag, "Enemy");
        // The tag calls take only names, so they need the manager to be reachable through the
        // global table.
        SetGlobalManager(kManagerTagManager, m_Tags);
    }
    void TearDown() override
    {
        // The table entry is cleared before the manager is destroyed, so that it never points to a
        // dead object. The base fixture is torn down last, the reverse of SetUp.
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        ScriptComponentTest::TearDown();
    }

    // Makes a game object through the fixture and hangs it under the parent. Children take their
    // places in the order of these calls, which the index checks on transforms depend on.
    GameObject& Child(GameObject& parent, const char* name)
    {
        GameObject& child = MakeGameObject(name);
        child.GetTransform().SetParent(&parent.GetTransform());
        return child;
    }

    // Owned by the fixture: made in SetUp and destroyed in TearDown, so it is valid during a test
    // body.
    TagManager* m_Tags = nullptr;
};
} // namespace

// --- Object ---

TEST_F(ObjectBindings, DisplayTextsAndInstanceIdsOfLiveAndDestroyedObjects)
{
    auto* toString = Call<ManagedString*(ManagedObject*)>("MirelEngine.Object::ToString");
    auto* exists = Call<int32_t(int32_t)>("MirelEngine.Object::DoesObjectWithInstanceIDExist");
    GameObject& gameObject = MakeGameObject("Crate");
    // The twin is fetched while the object lives, because the test goes on using this managed
    // pointer after the native side is gone.
    ManagedObject* transform = Twin(gameObject.GetTransform());
    // Copied now, since the reference to the game object must not be used after the destruction
    // below.
    const InstanceID id = gameObject.GetInstanceID();

    EXPECT_EQ(Text(toString(transform)), "Crate (MirelEngine.Transform)");
    EXPECT_EQ(Text(toString(nullptr)), "null");
    // Id 0 belongs to no object, so the answer is 0 instead of an exception.
    EXPECT_EQ(exists(0), 0);
    EXPECT_EQ(exists(id), 1);

    // Destroying the game object takes its transform along, which leaves the transform's twin
    // without a native object. ToString then answers "null", just as it does for a real null.
    DestroyObjectHighLevel(&gameObject);
    EXPECT_EQ(Text(toString(transform)), "null");
    EXPECT_EQ(exists(id), 0);
    // Every other call on the destroyed twin raises without a message, getters included.
    auto* getName = Call<ManagedString*(ManagedObject*)>("MirelEngine.Object::get_name");
    EXPECT_EQ(Raised([&] { getName(transform); }), Exception("NullReferenceException", ""));
}

TEST_F(ObjectBindings, NamesHideFlagsAndCopies)
{
    auto* getName = Call<ManagedString*(ManagedObject*)>("MirelEngine.Object::get_name");
    auto* setName = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.Object::set_name");
    auto* getFlags = Call<int32_t(ManagedObject*)>("MirelEngine.Object::get_hideFlags");
    auto* setFlags = Call<void(ManagedObject*, int32_t)>("MirelEngine.Object::set_hideFlags");
    auto clone = Call<ManagedObject*(ManagedObject*)>("MirelEngine.Object::Internal_CloneSingle");
    auto instantiate = Call<ManagedObject*(ManagedObject*, const Vector3f*, const Quaternionf*)>(
        "MirelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle");

    GameObject& gameObject = MakeGameObject("Plank");
    ManagedObject* twin = Twin(gameObject);
    setName(twin, String("Beam"));
    EXPECT_EQ(Text(getName(twin)), "Beam");
    // A null name is stored as an empty one and does not raise.
    setName(twin, nullptr);
    EXPECT_EQ(Text(getName(twin)), "");
    // The name is put back because the copy made below is expected to be called "Beam(Clone)".
    setName(twin, String("Beam"));
    setFlags(twin, 2);
    EXPECT_EQ(getFlags(twin), 2);
    // Cleared again before the copying, so the copies come from a source without flags.
    setFlags(twin, 0);

    ManagedObject* copy = clone(twin);
    // The call returns a managed object, so the native copy behind it is fetched to check its name
    // and to learn its id.
    auto* copied = static_cast<GameObject*>(ScriptingObjectGetNativePointer(copy));
    ASSERT_NE(copied, nullptr);
    // The copy was not made through MakeGameObject, so its id is added to the fixture's list by
    // hand.
    m_GameObjects.push_back(copied->GetInstanceID());
    EXPECT_STREQ(copied->GetName(), "Beam(Clone)");

    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f));
    // A component as the source copies its whole game object and returns the copied component.
    ManagedObject* placed = instantiate(Twin(gameObject.GetTransform()), &position, &rotation);
    auto* placedTransform = static_cast<Transform*>(ScriptingObjectGetNativePointer(placed));
    ASSERT_NE(placedTransform, nullptr);
    // The list holds ids of game objects, so the id comes from the game object of the returned
    // transform and not from the transform itself.
    m_GameObjects.push_back(placedTransform->GetGameObject().GetInstanceID());
    // The copy is expected at the given world position (1, 2, 3). The length of the difference is
    // compared with a small tolerance because the values are floats.
    EXPECT_LT(Magnitude(placedTransform->GetPosition() - position), 1e-5f);
    EXPECT_EQ(Raised([&] { clone(nullptr); }), Exception("NullReferenceException", ""));
}

TEST_F(ObjectBindings, DestroyLaterDestroyNowAndNullArguments)
{
    auto* destroy = Call<void(ManagedObject*, float)>("MirelEngine.Object::Destroy");
    auto* destroyObject = Call<void(ManagedObject*, float)>("MirelEngine.Object::DestroyObject");
    auto* destroyImmediate = Call<void(ManagedObject*, int32_t)>("MirelEngine.Object::DestroyImmediate");
    auto* keep = Call<void(ManagedObject*)>("MirelEngine.Object::DontDestroyOnLoad");

    GameObject& later = MakeGameObject("Later");
    GameObject& now = MakeGameObject("Now");
    // Both ids are taken up front, since the references cannot be asked for them once the objects
    // are destroyed.
    const InstanceID laterID = later.GetInstanceID();
    const InstanceID nowID = now.GetInstanceID();
    // The delay of 0.25 leaves this object alive until frames have run, while the immediate call
    // removes the other one before it returns. The two lookups that follow, made without a frame
    // in between, show the difference.
    destroy(Twin(later), 0.25f);
    destroyImmediate(Twin(now), 0);
    EXPECT_EQ(FindObjectInInstanceIDMap(nowID), nullptr);
    EXPECT_NE(FindObjectInInstanceIDMap(laterID), nullptr);
    // These frames have to carry the time past the 0.25 delay given above. With a shorter run the
    // object could still be alive at the check.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(FindObjectInInstanceIDMap(laterID), nullptr);

    // Only root game objects, or components on them, are kept across scene loads.
    CreateRuntimeSceneManager();
    GameObject& root = MakeGameObject("Root");
    GameObject& child = Child(root, "Child");
    // Drops what was logged so far, so that the text found next comes from the refused call.
    TakeLog();
    keep(Twin(child.GetTransform()));
    EXPECT_TRUE(Contains(TakeLog(), "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    keep(Twin(root.GetTransform()));
    // This is a reference into the scene manager, so the ids are copied and compared before the
    // manager is destroyed.
    const dynamic_array<InstanceID>& kept = GetRuntimeSceneManager()->GetKeptObjects();
    // Comparing the whole list shows two things: the refused child left no entry, and passing a
    // transform records the id of its game object and not that of the transform.
    EXPECT_EQ(std::vector<InstanceID>(kept.begin(), kept.end()), std::vector<InstanceID>({root.GetInstanceID()}));
    DestroyRuntimeSceneManager();

    // Null and destroyed objects are accepted quietly.
    EXPECT_EQ(Raised([&] {
                  // The calls share one lambda, so the first one to raise would end it and its
                  // exception would show up in place of the "nothing raised" result.
                  destroy(nullptr, 0.0f);
                  destroyObject(nullptr, 1.0f);
                  destroyImmediate(nullptr, 1);
                  keep(nullptr);
              }),
              Exception("<nothing raised>", ""));
}

TEST_F(ObjectBindings, FindingObjectsOfATypeByMode)
{
    using Find = ScriptingArray*(ManagedObject*);
    GameObject& active = MakeGameObject("Active");
    GameObject& inactive = MakeGameObject("Inactive");
    // Deactivated before any search, so the two objects differ only in their activity.
    inactive.SetActive(false);
    // Runs one search by its call name and reports whether the active and the inactive object were
    // found, in that order.
    const auto finds = [&](const char* call) {
        ScriptingArray* found = Call<Find>(call)(TypeOf(ScriptComponentTests::GameObject::StaticClass()));
        std::vector<ManagedObject*> twins;
        for (int32_t i = 0; i < GetScriptingArrayLength(found); ++i)
            twins.push_back(ScriptingArrayGetObject(found, i));
        const auto has = [&twins](GameObject& gameObject) {
            // The count must be exactly 1, so an object listed twice fails just like a missing
            // one. Other game objects in the result do not matter.
            return std::count(twins.begin(), twins.end(), Twin(gameObject)) == 1;
        };
        return std::make_pair(has(active), has(inactive));
    };
    // The first two searches leave out the inactive object, giving (true, false). The last two
    // return both, giving (true, true).
    EXPECT_EQ(finds("MirelEngine.Object::FindObjectsOfType"), std::make_pair(true, false));
    EXPECT_EQ(finds("MirelEngine.Object::FindSceneObjectsOfType"), std::make_pair(true, false));
    EXPECT_EQ(finds("MirelEngine.Object::FindObjectsOfTypeIncludingAssets"), std::make_pair(true, true));
    EXPECT_EQ(finds("MirelEngine.Resources::FindObjectsOfTypeAll"), std::make_pair(true, true));
}

// --- Components and game objects ---

TEST_F(ObjectBindings, ComponentQueriesThroughTheCalls)
{
    using List = System::Collections::Generic::List<ScriptComponentTests::Ref<ScriptComponentTests::Component>>;
    // Of the four int flags this test varies only the second: with 1 the child's Receiver is found
    // as well, and with 0 the search stays on the root.
    auto* getComponents = Call<ManagedObject*(ManagedObject*, ManagedObject*, int32_t, int32_t, int32_t, int32_t,
                                              ManagedObject*)>("MirelEngine.GameObject::GetComponentsInternal");
    auto* fastPath = Call<void(ManagedObject*, ManagedObject*, void*)>("MirelEngine.GameObject::GetComponentFastPath");
    auto* componentFastPath =
        Call<void(ManagedObject*, ManagedObject*, void*)>("MirelEngine.Component::GetComponentFastPath");
    auto* inParent = Call<ManagedObject*(ManagedObject*, ManagedObject*)>("MirelEngine.GameObject::GetComponentInParent");
    auto* inChildren =
        Call<ManagedObject*(ManagedObject*, ManagedObject*, int32_t)>("MirelEngine.GameObject::GetComponentInChildren");

    GameObject& root = MakeGameObject("Root");
    MonoBehaviour* receiver = AddScript<Receiver>(root);
    GameObject& child = Child(root, "Child");
    MonoBehaviour* childReceiver = AddScript<Receiver>(child);
    ManagedObject* rootTwin = Twin(root);
    ManagedObject* receiverType = TypeOf(Receiver::StaticClass());

    // A results list: null returned, count set, the tail cleared, the version raised.
    List* list = List::New();
    // Five entries are put in so that a result of two has to shrink the list and leaves old
    // references behind that must be cleared.
    for (int i = 0; i < 5; ++i)
        list->Add(ScriptComponentTests::Ref<ScriptComponentTests::Component>(
            static_cast<ScriptComponentTests::Component*>(ScriptingObjectNew(ManagedTransform::StaticClass()))));
    // Points at the fields inside the list, so the same pointer shows the count and version after
    // the call.
    ScriptingListFields* fields = GetScriptingListFields(list);
    const int32_t version = fields->version;
    EXPECT_EQ(getComponents(rootTwin, receiverType, 1, 1, 0, 0, list), nullptr);
    EXPECT_EQ(fields->count, 2);
    EXPECT_EQ(fields->version, version + 1);
    EXPECT_EQ(ScriptingArrayGetObject(fields->items, 0), receiver->GetInstance());
    EXPECT_EQ(ScriptingArrayGetObject(fields->items, 1), childReceiver->GetInstance());
    // Runs to the length of the backing array and not to the count, so slots 2 to 4, which held
    // transforms, and any spare capacity must all be null. Leftover references would keep those
    // objects reachable.
    for (int32_t i = 2; i < GetScriptingArrayLength(fields->items); ++i)
        EXPECT_EQ(ScriptingArrayGetObject(fields->items, i), nullptr);

    // Without a list: a new array typed as the search type, or as Component.
    auto* array = static_cast<ScriptingArray*>(getComponents(rootTwin, receiverType, 1, 0, 0, 0, nullptr));
    ASSERT_EQ(GetScriptingArrayLength(array), 1);
    // The search was for Receiver, so the array has Receiver's array class and not that of the
    // Component base.
    EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassOf(Receiver::StaticClass(), 1));

    // The fast path writes the slot before the address it is given.
    ManagedObject* slot[2] = {rootTwin, rootTwin};
    // Passing the address of slot[1] makes slot[0] the place of the result. Both slots start out
    // non-null, so a missing write would be noticed.
    fastPath(rootTwin, TypeOf(ManagedTransform::StaticClass()), &slot[1]);
    EXPECT_EQ(slot[0], Twin(root.GetTransform()));
    fastPath(rootTwin, receiverType, &slot[1]);
    EXPECT_EQ(slot[0], receiver->GetInstance());
    // Filled again before the failing call, so the null found afterwards proves that the slot is
    // cleared even when the call raises.
    slot[0] = rootTwin;
    EXPECT_EQ(Raised([&] { fastPath(nullptr, receiverType, &slot[1]); }), Exception("NullReferenceException", ""));
    EXPECT_EQ(slot[0], nullptr);
    // The component form searches the component's own game object, so the child's transform is
    // expected here and not the root's.
    componentFastPath(childReceiver->GetInstance(), TypeOf(ManagedTransform::StaticClass()), &slot[1]);
    EXPECT_EQ(slot[0], Twin(child.GetTransform()));
    // Every kind of type gives what the general lookup gives, from a kept answer and from one made
    // afresh after the class ids change.
    RuntimeClass* const types[] = {ManagedTransform::StaticClass(), ScriptComponentTests::Behaviour::StaticClass(),
                                   ScriptComponentTests::MonoBehaviour::StaticClass(), Receiver::StaticClass(),
                                   Waiter::StaticClass(), Mirel::ScriptRuntime::GetCoreClasses().int32};
    // Transform and Receiver were already looked up on the root, so the first round can meet kept
    // answers. The change noted at its end forces the second round to work them out again.
    for (int round = 0; round < 2; ++round)
    {
        for (RuntimeClass* type : types)
        {
            SCOPED_TRACE(ScriptingClassGetName(type));
            fastPath(rootTwin, TypeOf(type), &slot[1]);
            // The expected value comes from the general lookup, so types with no match on the
            // root, such as int32, which is no component, are checked in the same way.
            EXPECT_EQ(slot[0], GetComponentByType(root, TypeOf(type)));
        }
        NoteScriptingClassIdsChanged();
    }

    // Upwards skips inactive game objects; downwards only when asked to include them.
    EXPECT_EQ(inParent(Twin(child), receiverType), childReceiver->GetInstance());
    // With the child inactive its own Receiver no longer counts, and the same upward search now
    // ends at the root's.
    child.SetActive(false);
    EXPECT_EQ(inParent(Twin(child), receiverType), receiver->GetInstance());
    // Disabling the component does not hide it from the search; here only the activity of the game
    // object matters.
    receiver->SetEnabled(false);
    EXPECT_EQ(inChildren(rootTwin, receiverType, 0), receiver->GetInstance());
    // Removes the root's Receiver, so the one on the inactive child is the only candidate left.
    // The flag then decides the result: null for 0, the child's Receiver for 1.
    DestroyObjectHighLevel(receiver);
    EXPECT_EQ(inChildren(rootTwin, receiverType, 0), nullptr);
    EXPECT_EQ(inChildren(rootTwin, receiverType, 1), childReceiver->GetInstance());
}

TEST_F(ObjectBindings, TagsLayersAndActivity)
{
    auto* getTag = Call<ManagedString*(ManagedObject*)>("MirelEngine.GameObject::get_tag");
    auto* setTag = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.GameObject::set_tag");
    auto* compareTag = Call<int32_t(ManagedObject*, ManagedString*)>("MirelEngine.GameObject::CompareTag");
    auto* componentCompareTag = Call<int32_t(ManagedObject*, ManagedString*)>("MirelEngine.Component::CompareTag");
    auto* findWithTag = Call<ManagedObject*(ManagedString*)>("MirelEngine.GameObject::FindGameObjectWithTag");
    auto* findAllWithTag = Call<ScriptingArray*(ManagedString*)>("MirelEngine.GameObject::FindGameObjectsWithTag");
    auto* getLayer = Call<int32_t(ManagedObject*)>("MirelEngine.GameObject::get_layer");
    auto* setLayer = Call<void(ManagedObject*, int32_t)>("MirelEngine.GameObject::set_layer");
    auto* setActive = Call<void(ManagedObject*, int32_t)>("MirelEngine.GameObject::SetActive");
    auto* activeSelf = Call<int32_t(ManagedObject*)>("MirelEngine.GameObject::get_activeSelf");
    auto* activeInHierarchy = Call<int32_t(ManagedObject*)>("MirelEngine.GameObject::get_activeInHierarchy");

    GameObject& parent = MakeGameObject("Parent");
    GameObject& enemy = Child(parent, "Enemy");
    ManagedObject* twin = Twin(enemy);
    EXPECT_EQ(Text(getTag(twin)), "Untagged");
    setTag(twin, String("Enemy"));
    EXPECT_EQ(Text(getTag(twin)), "Enemy");
    EXPECT_EQ(compareTag(twin, String("Enemy")), 1);
    EXPECT_EQ(componentCompareTag(Twin(enemy.GetTransform()), String("Player")), 0);
    EXPECT_EQ(findWithTag(String("Enemy")), twin);
    EXPECT_EQ(GetScriptingArrayLength(findAllWithTag(String("Enemy"))), 1);
    // Untagged game objects are not kept in the tagged list.
    EXPECT_EQ(findWithTag(String("Untagged")), nullptr);
    // With no match the search for many returns an empty array, while the search for one returns
    // null. Script code can therefore loop over the result without a null test.
    ScriptingArray* untagged = findAllWithTag(String("Untagged"));
    ASSERT_NE(untagged, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(untagged), 0);

    struct TagCase
    {
        // A nullptr here stands for a null managed string, which raises a different exception type
        // than an empty one.
        const char* name;
        std::pair<std::string, std::string> raised;
    };
    // The tag name is placed into the message as it is, so the empty name leaves two spaces in a
    // row in the expected text.
    const TagCase tagCases[] = {
        {nullptr, Exception("NullReferenceException", "Tag: tag name is null.")},
        {"Boss", Exception("MirelException", "Tag: Boss is not defined.")},
        {"", Exception("MirelException", "Tag:  is not defined.")},
    };
    for (const TagCase& c : tagCases)
    {
        // A null pointer cannot be used as trace text, so that case gets a readable label.
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        ManagedString* name = c.name != nullptr ? String(c.name) : nullptr;
        EXPECT_EQ(Raised([&] { setTag(twin, name); }), c.raised);
        EXPECT_EQ(Raised([&] { compareTag(twin, name); }), c.raised);
        EXPECT_EQ(Raised([&] { findWithTag(name); }), c.raised);
    }
    // The tag set before the loop is still there, so a failing set_tag changes nothing.
    EXPECT_EQ(Text(getTag(twin)), "Enemy");

    // Sets a valid layer first, so that the refused values can be seen to leave it alone: after 32
    // and -1 the layer is still 9.
    setLayer(twin, 9);
    TakeLog();
    setLayer(twin, 32);
    EXPECT_TRUE(Contains(TakeLog(), "A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    setLayer(twin, -1);
    EXPECT_EQ(getLayer(twin), 9);

    // Deactivating the parent leaves the child's own flag at 1 but makes it inactive in the
    // hierarchy.
    setActive(Twin(parent), 0);
    EXPECT_EQ(activeSelf(twin), 1);
    EXPECT_EQ(activeInHierarchy(twin), 0);
    // The flag arrives as an int, and 2 counts as true just as 1 does.
    setActive(Twin(parent), 2);
    EXPECT_EQ(activeInHierarchy(twin), 1);
}

TEST_F(ObjectBindings, MessagesByMethodName)
{
    auto* sendMessage =
        Call<void(ManagedObject*, ManagedString*, ManagedObject*, int32_t)>("MirelEngine.GameObject::SendMessage");
    auto* broadcast =
        Call<void(ManagedObject*, ManagedString*, ManagedObject*, int32_t)>("MirelEngine.GameObject::BroadcastMessage");
    auto* upwards =
        Call<void(ManagedObject*, ManagedString*, ManagedObject*, int32_t)>("MirelEngine.Component::SendMessageUpwards");

    GameObject& root = MakeGameObject("Root");
    MonoBehaviour* rootReceiver = AddScript<Receiver>(root);
    GameObject& child = Child(root, "Child");
    MonoBehaviour* childReceiver = AddScript<Receiver>(child);
    // Receiver records the message name and its component's instance id, which tells apart the two
    // receivers and shows the order they were called in.
    const std::string rootPing = "Ping " + std::to_string(rootReceiver->GetInstanceID());
    const std::string childPing = "Ping " + std::to_string(childReceiver->GetInstanceID());
    // Discards calls recorded while the scripts were being added, since the checks below compare
    // complete lists.
    TakeCalls();

    // Disabled script components receive messages too; a message nobody has is dropped quietly,
    // even when the options ask for a receiver.
    rootReceiver->SetEnabled(false);
    sendMessage(Twin(root), String("Ping"), nullptr, 0);
    sendMessage(Twin(root), String("Nobody"), nullptr, 0);
    // A single entry covers both sends: the disabled receiver got "Ping", and "Nobody" reached no
    // method. The empty log shows that the second send was not reported either.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({rootPing}));
    EXPECT_EQ(TakeLog(), "");
    // The receiver on the starting game object comes first and its child's second.
    broadcast(Twin(root), String("Ping"), nullptr, 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({rootPing, childPing}));
    // Starts at the component's own game object and climbs, so the order is the reverse of the
    // broadcast.
    upwards(childReceiver->GetInstance(), String("Ping"), nullptr, 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({childPing, rootPing}));

    // An inactive game object receives nothing.
    root.SetActive(false);
    sendMessage(Twin(root), String("Ping"), nullptr, 0);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ObjectBindings, ComponentsAndTheirGameObjects)
{
    auto* getTransform = Call<ManagedObject*(ManagedObject*)>("MirelEngine.Component::get_transform");
    auto* getGameObject = Call<ManagedObject*(ManagedObject*)>("MirelEngine.Component::get_gameObject");
    auto* byName = Call<ManagedObject*(ManagedObject*, ManagedString*)>("MirelEngine.Component::GetComponent");
    auto* forList =
        Call<void(ManagedObject*, ManagedObject*, ManagedObject*)>("MirelEngine.Component::GetComponentsForListInternal");
    auto* fastPath = Call<void(ManagedObject*, ManagedObject*, void*)>("MirelEngine.Component::GetComponentFastPath");
    auto* compareTag = Call<int32_t(ManagedObject*, ManagedString*)>("MirelEngine.Component::CompareTag");
    auto* send =
        Call<void(ManagedObject*, ManagedString*, ManagedObject*, int32_t)>("MirelEngine.Component::SendMessage");
    auto* gameObjectTransform = Call<ManagedObject*(ManagedObject*)>("MirelEngine.GameObject::get_transform");
    auto* find = Call<ManagedObject*(ManagedString*)>("MirelEngine.GameObject::Find");

    GameObject& gameObject = MakeGameObject("Holder");
    MonoBehaviour* receiver = AddScript<Receiver>(gameObject);
    ManagedObject* behaviour = receiver->GetInstance();
    EXPECT_EQ(getTransform(behaviour), Twin(gameObject.GetTransform()));
    EXPECT_EQ(gameObjectTransform(Twin(gameObject)), Twin(gameObject.GetTransform()));
    EXPECT_EQ(getGameObject(behaviour), Twin(gameObject));
    // The script component is looked up with its namespace, "Game.Receiver", while the engine's
    // own type is found by its short name.
    EXPECT_EQ(byName(Twin(gameObject.GetTransform()), String("Game.Receiver")), behaviour);
    EXPECT_EQ(byName(Twin(gameObject.GetTransform()), String("Transform")), Twin(gameObject.GetTransform()));
    EXPECT_EQ(find(String("Holder")), Twin(gameObject));
    // An empty or null name finds nothing and returns null without raising, unlike the tag
    // searches.
    EXPECT_EQ(find(String("")), nullptr);
    EXPECT_EQ(find(nullptr), nullptr);

    // A component on no game object: neutral answers, and only the transform getter raises.
    auto* loose = static_cast<Component*>(ProduceObject(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ManagedObject* looseTwin = Twin(*loose);
    using List = System::Collections::Generic::List<ScriptComponentTests::Ref<ScriptComponentTests::Component>>;
    List* list = List::New();
    // Filled with a non-null value, so the null expected later shows that the fast path cleared
    // the slot even though there was nothing to search.
    ManagedObject* slot[2] = {looseTwin, looseTwin};
    EXPECT_EQ(Raised([&] { getTransform(looseTwin); }),
              Exception("MirelException", "The component is not attached to any game object!"));
    // The checks run inside the lambda, so one pass covers both the neutral answers and the
    // absence of an exception. If a call raised, the ones after it would not run.
    EXPECT_EQ(Raised([&] {
                  EXPECT_EQ(getGameObject(looseTwin), nullptr);
                  EXPECT_EQ(byName(looseTwin, String("Transform")), nullptr);
                  forList(looseTwin, TypeOf(ManagedTransform::StaticClass()), list);
                  fastPath(looseTwin, TypeOf(ManagedTransform::StaticClass()), &slot[1]);
                  // Even the tag that new game objects carry does not match, because there is no
                  // game object here to hold one.
                  EXPECT_EQ(compareTag(looseTwin, String("Untagged")), 0);
                  send(looseTwin, String("Ping"), nullptr, 0);
              }),
              Exception("<nothing raised>", ""));
    EXPECT_EQ(GetScriptingListFields(list)->count, 0);
    EXPECT_EQ(slot[0], nullptr);
    // The missing list is reported even though the component has no game object, so that case does
    // not excuse a null argument.
    EXPECT_EQ(Raised([&] { forList(looseTwin, TypeOf(ManagedTransform::StaticClass()), nullptr); }),
              Exception("ArgumentException", "The results list cannot be null"));
    DestroySingleObject(loose);
}

// --- Transforms ---

TEST_F(ObjectBindings, ChildrenByIndexAndTheHierarchy)
{
    auto* getChild = Call<ManagedObject*(ManagedObject*, int32_t)>("MirelEngine.Transform::GetChild");
    auto* childCount = Call<int32_t(ManagedObject*)>("MirelEngine.Transform::get_childCount");
    auto* setParent = Call<void(ManagedObject*, ManagedObject*, int32_t)>("MirelEngine.Transform::SetParent");
    auto* getParent = Call<ManagedObject*(ManagedObject*)>("MirelEngine.Transform::get_parentInternal");
    auto* setParentInternal = Call<void(ManagedObject*, ManagedObject*)>("MirelEngine.Transform::set_parentInternal");
    auto* root = Call<ManagedObject*(ManagedObject*)>("MirelEngine.Transform::get_root");
    auto* isChildOf = Call<int32_t(ManagedObject*, ManagedObject*)>("MirelEngine.Transform::IsChildOf");
    auto* find = Call<ManagedObject*(ManagedObject*, ManagedString*)>("MirelEngine.Transform::Find");
    auto* siblingIndex = Call<int32_t(ManagedObject*)>("MirelEngine.Transform::GetSiblingIndex");
    auto* setSiblingIndex = Call<void(ManagedObject*, int32_t)>("MirelEngine.Transform::SetSiblingIndex");
    auto* setFirst = Call<void(ManagedObject*)>("MirelEngine.Transform::SetAsFirstSibling");
    auto* detach = Call<void(ManagedObject*)>("MirelEngine.Transform::DetachChildren");

    GameObject& top = MakeGameObject("Top");
    GameObject& a = Child(top, "A");
    GameObject& b = Child(top, "B");
    GameObject& deep = Child(a, "Deep");
    ManagedObject* topT = Twin(top.GetTransform());
    ManagedObject* aT = Twin(a.GetTransform());
    ManagedObject* bT = Twin(b.GetTransform());
    ManagedObject* deepT = Twin(deep.GetTransform());

    struct ChildCase
    {
        int32_t index;
        ManagedObject* child;
    };
    // Top has two children, so 0 and 1 are valid. The other rows try the count itself, which is
    // one past the end, a small negative index and the most negative int.
    const ChildCase childCases[] = {{-1, nullptr}, {0, aT}, {1, bT}, {2, nullptr}, {INT32_MIN, nullptr}};
    for (const ChildCase& c : childCases)
    {
        SCOPED_TRACE(c.index);
        if (c.child != nullptr)
            EXPECT_EQ(getChild(topT, c.index), c.child);
        else
            EXPECT_EQ(Raised([&] { getChild(topT, c.index); }),
                      Exception("MirelException", "Transform child out of bounds"));
    }

    EXPECT_EQ(root(deepT), topT);
    EXPECT_EQ(root(topT), topT);
    EXPECT_EQ(isChildOf(deepT, topT), 1);
    // A transform counts as a child of itself, so code that needs a real descendant must also
    // compare the two.
    EXPECT_EQ(isChildOf(deepT, deepT), 1);
    EXPECT_EQ(isChildOf(topT, deepT), 0);
    EXPECT_EQ(Raised([&] { isChildOf(topT, nullptr); }), Exception("NullReferenceException", ""));
    // A slash in the name steps down one level, here from Top through A to Deep. An empty name
    // takes no step and returns the starting transform.
    EXPECT_EQ(find(topT, String("A/Deep")), deepT);
    EXPECT_EQ(find(deepT, String("")), deepT);
    a.SetActive(false);
    EXPECT_EQ(find(topT, String("A")), aT); // inactive children are found too
    a.SetActive(true);

    // A descendant or the transform itself as the new parent changes nothing.
    setParent(topT, deepT, 1);
    setParentInternal(aT, aT);
    EXPECT_EQ(getParent(topT), nullptr);
    EXPECT_EQ(getParent(aT), topT);
    EXPECT_EQ(childCount(topT), 2);

    // Siblings: past the end and negative mean the last place.
    setSiblingIndex(aT, 7);
    EXPECT_EQ(siblingIndex(aT), 1);
    setFirst(aT);
    EXPECT_EQ(siblingIndex(aT), 0);
    setSiblingIndex(aT, -3);
    EXPECT_EQ(siblingIndex(aT), 1);
    // Top has no parent and so no siblings to move among, and its index stays 0.
    setSiblingIndex(topT, 3);
    EXPECT_EQ(siblingIndex(topT), 0);

    // Keeping the world pose or the local one.
    top.GetTransform().SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    deep.GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // With 0 as the last argument the local position is kept, so it is still 1 under B.
    setParent(deepT, bT, 0);
    EXPECT_EQ(deep.GetTransform().GetLocalPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    // With 1 the world position is kept. Without a parent the local position equals the world one,
    // so it becomes 10 + 1 = 11.
    setParent(deepT, nullptr, 1);
    EXPECT_EQ(deep.GetTransform().GetLocalPosition(), Vector3f(11.0f, 0.0f, 0.0f));
    // Puts Deep directly under Top, so the detach below has A, B and Deep to release, and Deep's
    // world position can be checked afterwards.
    deep.GetTransform().SetParent(&top.GetTransform());

    detach(topT);
    EXPECT_EQ(childCount(topT), 0);
    EXPECT_EQ(deep.GetTransform().GetPosition(), Vector3f(11.0f, 0.0f, 0.0f));

    // A child that cannot be re-parented is stepped over; the others still go.
    GameObject& doomed = Child(top, "Doomed");
    GameObject& sibling = Child(top, "Sibling");
    AddScript(doomed, ObjectBindingsTestGame::DetacherClass());
    // The destruction runs the script's OnDestroy, which detaches Top's children. Sibling is let
    // go by that call, and Doomed leaves the list by being destroyed, so the final count is 0.
    DestroyObjectHighLevel(&doomed);
    EXPECT_EQ(ObjectBindingsTestGame::Detacher::s_ChildrenSeen, 2); // the doomed one still listed
    EXPECT_EQ(sibling.GetTransform().GetParent(), nullptr);
    EXPECT_EQ(childCount(topT), 0);
}

TEST_F(ObjectBindings, ValuesThroughAddresses)
{
    auto getPosition = Call<void(ManagedObject*, Vector3f*)>("MirelEngine.Transform::INTERNAL_get_position");
    auto setPosition = Call<void(ManagedObject*, const Vector3f*)>("MirelEngine.Transform::INTERNAL_set_position");
    auto getEuler = Call<void(ManagedObject*, Vector3f*)>("MirelEngine.Transform::INTERNAL_get_localEulerAngles");
    auto setEuler = Call<void(ManagedObject*, const Vector3f*)>("MirelEngine.Transform::INTERNAL_set_localEulerAngles");
    auto lookAt =
        Call<void(ManagedObject*, const Vector3f*, const Vector3f*)>("MirelEngine.Transform::INTERNAL_CALL_LookAt");
    auto getRotation = Call<void(ManagedObject*, Quaternionf*)>("MirelEngine.Transform::INTERNAL_get_rotation");
    auto transformPoint = Call<void(ManagedObject*, const Vector3f*, Vector3f*)>(
        "MirelEngine.Transform::INTERNAL_CALL_TransformPoint");
    auto inversePoint = Call<void(ManagedObject*, const Vector3f*, Vector3f*)>(
        "MirelEngine.Transform::INTERNAL_CALL_InverseTransformPoint");
    auto localToWorld = Call<void(ManagedObject*, Matrix4x4f*)>("MirelEngine.Transform::INTERNAL_get_localToWorldMatrix");

    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = Child(parent, "Child");
    // The parent stays at the origin and only scales by 2, so the expected values below can be
    // worked out by doubling or halving.
    parent.GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ManagedObject* childT = Twin(child.GetTransform());

    const Vector3f world(4.0f, -2.0f, 6.0f);
    setPosition(childT, &world);
    Vector3f read;
    getPosition(childT, &read);
    EXPECT_LT(Magnitude(read - world), 1e-5f);
    // The world position (4, -2, 6) divided by the parent's scale of 2 gives the local (2, -1, 3).
    EXPECT_LT(Magnitude(child.GetTransform().GetLocalPosition() - Vector3f(2.0f, -1.0f, 3.0f)), 1e-5f);
    const Vector3f local(1.0f, 0.0f, 0.0f);
    transformPoint(childT, &local, &read);
    // The local point is scaled to (2, 0, 0) and then moved by the child's position (4, -2, 6),
    // which gives (6, -2, 6).
    EXPECT_LT(Magnitude(read - Vector3f(6.0f, -2.0f, 6.0f)), 1e-5f);
    // The same variable is both input and output, so the call must finish reading the point before
    // it writes the result.
    inversePoint(childT, &read, &read);
    EXPECT_LT(Magnitude(read - local), 1e-5f);
    Matrix4x4f matrix;
    localToWorld(childT, &matrix);
    // The first diagonal element carries the x scale, which the child gets from its parent.
    EXPECT_NEAR(matrix.Get(0, 0), 2.0f, 1e-5f);

    // Local Euler angles come back in 0 ... 360.
    struct EulerCase
    {
        // The angles handed to the setter, followed by those expected back from the getter, in
        // degrees.
        Vector3f set;
        Vector3f read;
    };
    // Negative angles come back with a full turn added: -90 becomes 270 and -45 becomes 315.
    // Angles already in the range come back as they were set.
    const EulerCase eulerCases[] = {
        {{-90.0f, 0.0f, 0.0f}, {270.0f, 0.0f, 0.0f}},
        {{0.0f, -45.0f, 0.0f}, {0.0f, 315.0f, 0.0f}},
        {{10.0f, 20.0f, 30.0f}, {10.0f, 20.0f, 30.0f}},
    };
    for (const EulerCase& c : eulerCases)
    {
        setEuler(childT, &c.set);
        getEuler(childT, &read);
        // Near a pitch of 90 degrees the conversion loses a few hundredths of a degree.
        EXPECT_LT(Magnitude(read - c.read), 0.05f) << read.x << " " << read.y << " " << read.z;
    }

    // LookAt its own position leaves the rotation; straight along up turns (0, 0, 1) onto it.
    GameObject& looker = MakeGameObject("Looker");
    ManagedObject* lookerT = Twin(looker.GetTransform());
    // A start rotation other than the identity, so that a call that reset the rotation would not
    // pass as one that left it alone.
    const Quaternionf start = EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.0f));
    looker.GetTransform().SetRotation(start);
    const Vector3f origin(0.0f, 0.0f, 0.0f);
    const Vector3f up(0.0f, 1.0f, 0.0f);
    lookAt(lookerT, &origin, &up);
    Quaternionf rotation;
    getRotation(lookerT, &rotation);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(Dot(rotation, start)), 1.0f, 1e-5f);
    // From the origin this target lies exactly along the up vector, so up gives no sideways
    // direction to build a rotation from. The forward axis must still end up on (0, 1, 0).
    const Vector3f above(0.0f, 5.0f, 0.0f);
    lookAt(lookerT, &above, &up);
    getRotation(lookerT, &rotation);
    EXPECT_LT(Magnitude(RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f)) - up), 1e-4f);
    // An ordinary target at a right angle to up: the forward axis (0, 0, 1) must turn to the unit
    // direction (1, 0, 0), whatever the distance of 3.
    const Vector3f ahead(3.0f, 0.0f, 0.0f);
    lookAt(lookerT, &ahead, &up);
    getRotation(lookerT, &rotation);
    EXPECT_LT(Magnitude(RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f)) - Vector3f(1.0f, 0.0f, 0.0f)), 1e-4f);
}
