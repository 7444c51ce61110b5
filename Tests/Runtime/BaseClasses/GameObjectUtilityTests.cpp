#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/ComponentRequirementTable.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Registered classes the rules name.
constexpr ClassID kCameraId = 20;
constexpr ClassID kMaterialId = 21;
constexpr ClassID kMeshRendererId = 23;
constexpr ClassID kRigidbody2DId = 50;
constexpr ClassID kCollider2DId = 53;
constexpr ClassID kColliderId = 56;
constexpr ClassID kHingeJointId = 59;
constexpr ClassID kBoxColliderId = 65;
constexpr ClassID kSkinnedMeshRendererId = 137;
constexpr ClassID kSpriteRendererId = 212;
constexpr ClassID kCanvasId = 223;

// The class ID is a template argument because a factory receives just a label and a creation mode.
// Each instantiation is a separate function that already knows which class it answers for.
template <ClassID kId>
Object* ProduceStandIn(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(RecordingComponent, label, label, kId);
}

// RectTransform gets a type of its own instead of a recording component, because the canvas test
// goes on to use the result as the game object's transform, with a parent and children.
Object* ProduceRectTransform(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestRectTransform, label, label);
}

// Lists the class IDs in component order, so comparing two results checks the order of attachment
// as well as which classes are present.
std::vector<ClassID> ClassesOf(const GameObject& gameObject)
{
    std::vector<ClassID> classes;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        classes.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return classes;
}

// Copies the engine's array into a std::vector so that a test can compare it with a literal list.
// Order counts in that comparison.
std::vector<ClassID> ToVector(const dynamic_array<ClassID>& list)
{
    return std::vector<ClassID>(list.begin(), list.end());
}

// A stand-in of the script runtime: script classes with the attributes the rules read, and script
// components that know their class.
class FakeScripts : public IScriptComponentSupport
{
public:
    // A script object: only its name is read.
    class ScriptObject : public Object
    {
    public:
        explicit ScriptObject(std::string name) : Object(kMemBaseObject), m_Name(std::move(name)) {}
        // The returned pointer refers to m_Name and is valid for as long as this object lives.
        const char* GetName() const override { return m_Name.c_str(); }

    private:
        std::string m_Name;
    };

    // Describes one class of the fake runtime. A pointer to this struct serves as the
    // ScriptingClassPtr handed to the engine, so its address must not change while a test runs.
    struct Class
    {
        std::string name;
        std::string nameSpace;
        // Next class up the chain that IsSameOrSubclass walks; null ends it.
        Class* base = nullptr;
        // A negative value marks a script class. FindScriptClassByName skips classes where this is
        // zero or more, and GetNativeScriptingClass searches by it.
        ClassID nativeClass = -1;
        // Owned by FakeScripts and deleted in its destructor. It stays null for classes made with
        // AddClass or AddNative, which is how a test gets a class without a script object.
        ScriptObject* script = nullptr;
        // Zero lets the script be added; the validity test sets other values to provoke a refusal
        // text for each.
        int validity = 0;
        // Matters together with validity: for -1 it decides between the editor script text and the
        // one about unfinished compilation.
        bool editor = false;
        // The class of which one game object may hold a single component. Two classes that point
        // to the same one exclude each other; null sets no limit.
        Class* single = nullptr;
        // Kept in the order the rules receive them, which decides the order in which requirements
        // are attached and which of two conflicting ones gets refused.
        std::vector<Class*> required;
    };

    ~FakeScripts() override
    {
        // The map holds the class records by value, so the script objects are the one thing to
        // free here. Deleting a null script does nothing.
        for (auto& entry : m_Classes)
            delete entry.second.script;
    }

    // The reference stays good while more classes are added, because std::map does not move its
    // elements on insertion. A name that is already there reuses its record and overwrites the
    // name, namespace and base.
    Class& AddClass(const std::string& name, const std::string& nameSpace = "", Class* base = nullptr)
    {
        Class& klass = m_Classes[name];
        klass.name = name;
        klass.nameSpace = nameSpace;
        klass.base = base;
        return klass;
    }
    // A class with a script object, as compiled scripts have.
    Class& AddScript(const std::string& name, Class* base = nullptr)
    {
        Class& klass = AddClass(name, "", base);
        // The suffix makes the script object's name differ from the class name, so a message shows
        // which of the two it used: "Truss.script" against "Truss".
        klass.script = new ScriptObject(name + ".script");
        return klass;
    }
    // Registers an engine class under its engine name, so that a script class can list it as a
    // requirement. It has no script object, and FindScriptClassByName will not return it.
    Class& AddNative(ClassID classID)
    {
        Class& klass = AddClass(ClassIdToName(classID), "MirelEngine");
        klass.nativeClass = classID;
        return klass;
    }
    static ScriptingClassPtr Ptr(Class& klass) { return &klass; }
    // Dereferences without a check, so the methods built on it need a class that is not null.
    static Class& Of(ScriptingClassPtr klass) { return *static_cast<Class*>(klass); }

    // A script component of the class, attached without the rules.
    void Bind(Component& component, Class& klass) { m_Bound[&component] = &klass; }

    // Native classes are filtered out even when the name matches, so "HingeJoint" is not reported
    // as a script class after AddNative has registered it.
    ScriptingClassPtr FindScriptClassByName(const char* name) override
    {
        auto found = m_Classes.find(name);
        return found != m_Classes.end() && found->second.nativeClass < 0 ? &found->second : nullptr;
    }
    const char* GetScriptClassName(ScriptingClassPtr klass) override { return Of(klass).name.c_str(); }
    const char* GetScriptClassNamespace(ScriptingClassPtr klass) override { return Of(klass).nameSpace.c_str(); }
    bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // The walk starts at the class itself, so a class counts as its own subclass. For Truck
        // with base Vehicle, the second step finds Vehicle.
        for (Class* c = &Of(klass); c != nullptr; c = c->base)
        {
            if (c == base)
                return true;
        }
        return false;
    }
    // Finds just the classes that the test registered through AddNative; the result is null for
    // other IDs.
    ScriptingClassPtr GetNativeScriptingClass(ClassID classID) override
    {
        for (auto& entry : m_Classes)
        {
            if (entry.second.nativeClass == classID)
                return &entry.second;
        }
        return nullptr;
    }
    Object* FindScriptObject(ScriptingClassPtr klass) override { return Of(klass).script; }
    int CheckScriptValidity(Object& script) override { return ClassOfScript(script).validity; }
    bool IsEditorScript(Object& script) override { return ClassOfScript(script).editor; }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        return Of(klass).single;
    }
    void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result) override
    {
        // Appends to the caller's array and leaves what is already in it.
        for (Class* required : Of(klass).required)
            result.push_back(required);
    }
    ScriptingClassPtr GetScriptClassOfComponent(const Component& behaviour) override
    {
        // Null means the component was neither bound by a test nor given a class through
        // SetComponentScript.
        auto found = m_Bound.find(&behaviour);
        return found != m_Bound.end() ? found->second : nullptr;
    }
    void SetComponentScript(Component& behaviour, Object* script, ScriptingClassPtr klass) override
    {
        // The script is logged even when no class comes with it, so the length of this list equals
        // the number of calls.
        m_SetScripts.push_back(script);
        if (klass != nullptr)
            m_Bound[&behaviour] = &Of(klass);
    }
    // Keeps no flag of its own: it looks through the recorded component calls for a "WillDestroy"
    // of this instance. Calling WillDestroyComponent on a recording component is therefore enough
    // to make this true.
    bool HasDestructionBegun(const Component& behaviour) override
    {
        for (const ComponentCall& call : ComponentCalls())
        {
            if (call.component == behaviour.GetInstanceID() && call.what == "WillDestroy")
                return true;
        }
        return false;
    }
    // Keeps the names in call order, from which the hierarchy test reads that a parent is told
    // before its child.
    void WillDestroyGameObject(GameObject& gameObject) override { m_DestroyHooks.push_back(gameObject.GetName()); }

    std::vector<Object*> m_SetScripts;
    std::vector<std::string> m_DestroyHooks;

private:
    // Goes from a script object back to its class by comparing addresses, since the validity and
    // editor queries receive just the object.
    Class& ClassOfScript(Object& script)
    {
        for (auto& entry : m_Classes)
        {
            if (entry.second.script == &script)
                return entry.second;
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so a reference still has to be
        // returned below.
        ADD_FAILURE() << "unknown script";
        return m_Classes.begin()->second;
    }

    // Pointers into this map are used as class handles, in base links and in m_Bound, so the
    // container must keep its elements in place. A vector would break them when it grows.
    std::map<std::string, Class> m_Classes;
    std::map<const Component*, Class*> m_Bound;
};

// Stand-ins answer for the component classes that have no type of their own yet, for the length
// of each test; the rules themselves are the engine's.
class ComponentRulesTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the factories are swapped.
        GameObjectTest::SetUp();
        StandIn(kMeshFilterId, &ProduceStandIn<kMeshFilterId>);
        StandIn(kRigidbodyId, &ProduceStandIn<kRigidbodyId>);
        StandIn(kHingeJointId, &ProduceStandIn<kHingeJointId>);
        StandIn(kBoxColliderId, &ProduceStandIn<kBoxColliderId>);
        StandIn(kTextMeshId, &ProduceStandIn<kTextMeshId>);
        StandIn(kMeshRendererId, &ProduceStandIn<kMeshRendererId>);
        StandIn(kRigidbody2DId, &ProduceStandIn<kRigidbody2DId>);
        StandIn(kCameraId, &ProduceStandIn<kCameraId>);
        StandIn(kCanvasId, &ProduceStandIn<kCanvasId>);
        StandIn(kScriptId, &ProduceStandIn<kScriptId>);
        StandIn(kRectTransformId, &ProduceRectTransform);
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        SetScriptComponentSupport(nullptr);
        SetBehaviourEnabledQuery(nullptr);
        for (const auto& [classID, factory] : m_Replaced)
            SetClassFactory(classID, factory);
    }

    void StandIn(ClassID classID, ObjectFactory factory) { m_Replaced[classID] = SetClassFactory(classID, factory); }

    // A game object made through the rules, cleaned up with the test.
    GameObject& Keep(GameObject& gameObject)
    {
        m_Objects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Installs the test's script runtime, which outlives the clean-up of the test's objects.
    FakeScripts& UseScripts()
    {
        // Script support is absent until a test calls this, so a test can check the behaviour
        // without scripts first and with them later.
        SetScriptComponentSupport(&m_Scripts);
        return m_Scripts;
    }

    std::map<ClassID, ObjectFactory> m_Replaced;
    // Being a member, it is destroyed after TearDown has finished, by which time the global
    // pointer to it has been cleared.
    FakeScripts m_Scripts;
};

TEST(ComponentRequirementTable, RulesCoverDerivedClassesAndMultiplesAreExact)
{
    using ComponentRequirementTable::GetConflicts;
    using ComponentRequirementTable::GetRequirements;
    using ComponentRequirementTable::IsMultipleAllowed;
    EXPECT_EQ(ToVector(GetRequirements(kHingeJointId)), (std::vector<ClassID>{kRigidbodyId}));
    // Renderers take the row of their base; TextMesh has two rows, kept in ascending order.
    EXPECT_EQ(ToVector(GetRequirements(kSkinnedMeshRendererId)), (std::vector<ClassID>{Transform::kClassID}));
    EXPECT_EQ(ToVector(GetRequirements(kTextMeshId)), (std::vector<ClassID>{Transform::kClassID, kMeshRendererId}));
    EXPECT_EQ(ToVector(GetRequirements(kCanvasId)), (std::vector<ClassID>{kRectTransformId}));
    EXPECT_TRUE(GetRequirements(Transform::kClassID).empty());
    // An ID that belongs to no class gives an empty list instead of failing.
    EXPECT_TRUE(GetRequirements(-1).empty());
    EXPECT_EQ(ToVector(GetConflicts(kBoxColliderId)), (std::vector<ClassID>{kRigidbody2DId, kCollider2DId}));
    EXPECT_EQ(ToVector(GetConflicts(kSpriteRendererId)), (std::vector<ClassID>{kMeshRendererId, kMeshFilterId}));
    EXPECT_EQ(ToVector(GetConflicts(kRigidbody2DId)), (std::vector<ClassID>{kRigidbodyId, kColliderId, 57}));
    // Compares addresses, not contents: both functions must return the same list object.
    EXPECT_EQ(&GetConflictingClasses(kMeshFilterId), &GetConflicts(kMeshFilterId));

    EXPECT_TRUE(IsMultipleAllowed(kBoxColliderId));
    EXPECT_TRUE(IsMultipleAllowed(kHingeJointId));
    EXPECT_TRUE(IsMultipleAllowed(kScriptId));
    // BoxCollider may be added repeatedly although its base Collider may not, so this permission
    // belongs to the exact class, unlike the requirement rows, which derived classes share.
    EXPECT_FALSE(IsMultipleAllowed(kColliderId));
    EXPECT_FALSE(IsMultipleAllowed(kRigidbodyId));
}

// --- Adding ---

TEST_F(ComponentRulesTest, AHingeJointOnABareGameObjectComesAfterWhatItRequires)
{
    // MakeGameObject attaches no Transform, unlike MakeNode. The one call below therefore has to
    // supply three components: the Transform, the Rigidbody that the hinge joint needs, and the
    // joint.
    GameObject& gameObject = MakeGameObject("Crane");
    core::string error;
    Component* hinge = AddComponent(gameObject, kHingeJointId, nullptr, &error);
    ASSERT_NE(hinge, nullptr) << error.c_str();
    EXPECT_EQ(hinge->GetClassID(), kHingeJointId);
    EXPECT_EQ(ClassesOf(gameObject), (std::vector<ClassID>{Transform::kClassID, kRigidbodyId, kHingeJointId}));
    EXPECT_TRUE(error.empty());
    // Each one set up once attached, after its requirements.
    const InstanceID body = gameObject.GetComponentAtIndex(1).GetInstanceID();
    std::vector<ComponentCall> awakes;
    for (const ComponentCall& call : ComponentCalls())
    {
        if (call.what == "Awake")
            awakes.push_back(call);
    }
    // Both Awake calls of the Rigidbody come before the first one of the hinge joint, so a
    // component can count on its requirements being set up when its own Awake runs.
    EXPECT_EQ(awakes, (std::vector<ComponentCall>{{body, "Awake", 0}, {body, "Awake", 4},
                                                  {hinge->GetInstanceID(), "Awake", 0},
                                                  {hinge->GetInstanceID(), "Awake", 4}}));

    // A second hinge joint needs nothing more.
    ASSERT_NE(AddComponent(gameObject, kHingeJointId), nullptr);
    EXPECT_EQ(ClassesOf(gameObject),
              (std::vector<ClassID>{Transform::kClassID, kRigidbodyId, kHingeJointId, kHingeJointId}));
}

TEST_F(ComponentRulesTest, ACanvasBringsARectTransformThatTakesThePlainTransformsPlace)
{
    GameObject& parent = MakeNode("Panel", nullptr);
    GameObject& gameObject = MakeNode("Canvas", &parent);
    GameObject& child = MakeNode("Label", &gameObject);
    // The ID is kept instead of a pointer because the old transform is destroyed when the
    // RectTransform replaces it. The ID can still be looked up afterwards.
    const InstanceID oldTransform = gameObject.GetTransform().GetInstanceID();

    ASSERT_NE(AddComponent(gameObject, kCanvasId), nullptr);
    // The RectTransform takes index 0, the place of the old Transform, instead of being appended
    // behind it.
    EXPECT_EQ(ClassesOf(gameObject), (std::vector<ClassID>{kRectTransformId, kCanvasId}));
    EXPECT_EQ(FindObjectInInstanceIDMap(oldTransform), nullptr);
    Transform& rect = gameObject.GetTransform();
    // Links in both directions have to move to the new transform: its own parent, its child's
    // parent, and the parent's child entry. A child count of 2 would mean the old transform was
    // still linked.
    EXPECT_EQ(rect.GetParent(), &parent.GetTransform());
    EXPECT_EQ(child.GetTransform().GetParent(), &rect);
    EXPECT_EQ(parent.GetTransform().GetChildrenCount(), 1);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &rect);
}

TEST_F(ComponentRulesTest, RefusalsNameTheClassesInvolved)
{
    struct Case
    {
        // A negative value means that nothing is attached beforehand.
        ClassID existing;
        ClassID added;
        const char* message;
    };
    const Case cases[] = {
        {kCollider2DId, kRigidbodyId,
         "Can't add component 'Rigidbody' to Crane because it conflicts with the existing 'Collider2D' derived "
         "component!"},
        {kTextMeshId, kMeshFilterId,
         "Can't add component 'MeshFilter' to Crane because it conflicts with the existing 'TextMesh' derived "
         "component!"},
        {kRigidbody2DId, kHingeJointId,
         "Can't add component 'HingeJoint' to Crane because it conflicts with the existing 'Rigidbody2D' derived "
         "component!"},
        {kRigidbodyId, kRigidbodyId,
         "Can't add component 'Rigidbody' to Crane because such a component is already added to the game object!"},
        {-1, kColliderId,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived "
         "from 'Collider' instead."},
        {-1, kMaterialId, "Can't add component because 'Material' is not derived from Component."},
        {-1, 999, "Can't add component because '' is not derived from Component."},
        {-1, kUnproducibleComponentClassID,
         "Can't add component because the component 'TestUnproducibleComponent' can't be produced."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new object for each case keeps a component from an earlier case from causing the
        // conflict. They share the name "Crane", which the conflict texts contain.
        GameObject& gameObject = MakeNode("Crane", nullptr);
        if (c.existing >= 0)
            AddRecording(gameObject, c.existing);
        // The list must be unchanged after a refusal. For the HingeJoint case this also shows that
        // its required Rigidbody was not left behind when the Rigidbody2D blocked it.
        const std::vector<ClassID> before = ClassesOf(gameObject);
        core::string error;
        EXPECT_EQ(AddComponent(gameObject, c.added, nullptr, &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message);
        EXPECT_EQ(ClassesOf(gameObject), before);
    }

    // A second box collider is allowed.
    GameObject& walls = MakeNode("Walls", nullptr);
    EXPECT_NE(AddComponent(walls, kBoxColliderId), nullptr);
    EXPECT_NE(AddComponent(walls, kBoxColliderId), nullptr);
    EXPECT_EQ(ClassesOf(walls), (std::vector<ClassID>{Transform::kClassID, kBoxColliderId, kBoxColliderId}));
}

TEST_F(ComponentRulesTest, GameObjectsBeingDestroyedOrGeneratedTakeNoComponents)
{
    GameObject& dying = MakeNode("Dying", nullptr);
    // Calling the notification directly puts the object in its dying state while it still exists,
    // so the refusal can be checked without deleting it.
    dying.WillDestroyGameObject();
    core::string error;
    EXPECT_EQ(AddComponent(dying, kBoxColliderId, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component to object that is being destroyed.");

    GameObject& prefab = MakeNode("Prefab", nullptr);
    // The generated-prefab refusal is set up with both the persistent state and the hide flag
    // value.
    prefab.SetIsPersistent(true);
    prefab.SetHideFlags(8);
    // The error string still holds the text of the previous refusal; the comparison below passes
    // only if the new text replaces it.
    EXPECT_EQ(AddComponent(prefab, kBoxColliderId, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component 'BoxCollider' to Prefab because the game object is a generated "
                                "prefab and can only be modified through an AssetPostprocessor.");
    prefab.SetIsPersistent(false);
}

TEST_F(ComponentRulesTest, ByNameTheEnginePrefixIsOptionalAndUnknownNamesAreReported)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    EXPECT_NE(AddComponentByName(gameObject, "MirelEngine.BoxCollider"), nullptr);
    EXPECT_NE(AddComponentByName(gameObject, "BoxCollider"), nullptr);
    EXPECT_EQ(ClassesOf(gameObject), (std::vector<ClassID>{Transform::kClassID, kBoxColliderId, kBoxColliderId}));

    core::string error;
    // No script support is installed yet, so "Girder" is neither an engine class nor a script
    // class. The same name succeeds further down, once the scripts are there.
    EXPECT_EQ(AddComponentByName(gameObject, "Girder", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because class 'Girder' doesn't exist!");
    // The prefix is taken off before the lookup, so the message names 'Material' alone.
    EXPECT_EQ(AddComponentByName(gameObject, "MirelEngine.Material", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because 'Material' is not derived from Component.");

    // Script classes are found by name once the scripts are there.
    FakeScripts& scripts = UseScripts();
    scripts.AddScript("Girder");
    Component* girder = AddComponentByName(gameObject, "Girder", &error);
    ASSERT_NE(girder, nullptr) << error.c_str();
    EXPECT_EQ(girder->GetClassID(), kScriptId);
    EXPECT_EQ(scripts.GetScriptClassOfComponent(*girder), scripts.FindScriptClassByName("Girder"));
    EXPECT_EQ(scripts.m_SetScripts.size(), 1u);
}

TEST_F(ComponentRulesTest, CreateGameObjectAddsWhatItCanAndLogsTheRest)
{
    LogCapture log;
    // The null pointer ends the list of component names. "Girder" cannot be found, yet
    // "BoxCollider" after it must still be added: one failure is logged and does not stop the
    // rest.
    GameObject& made = Keep(CreateGameObject("Deck", "MeshFilter", "Girder", "BoxCollider", nullptr));
    EXPECT_LT(made.GetInstanceID(), 0);
    EXPECT_STREQ(made.GetName(), "Deck");
    EXPECT_TRUE(made.IsActiveInHierarchy());
    EXPECT_EQ(ClassesOf(made), (std::vector<ClassID>{Transform::kClassID, kMeshFilterId, kBoxColliderId}));
    EXPECT_TRUE(Contains(log.Text(), "Can't add component because class 'Girder' doesn't exist!"));

    // Here the list names the Transform itself. The hide flags have to reach both the game object
    // and its transform.
    GameObject& hidden = Keep(CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", nullptr));
    EXPECT_FALSE(hidden.IsActiveInHierarchy());
    EXPECT_EQ(hidden.GetHideFlags(), 1u);
    EXPECT_EQ(hidden.GetTransform().GetHideFlags(), 1u);
}

TEST_F(ComponentRulesTest, AScriptsNewGameObjectHasItsNameOrTheDefaultAndOneTransform)
{
    // A null name stands for "no name given" and yields the default.
    GameObject& unnamed = Keep(CreateGameObjectFromScript(nullptr));
    EXPECT_STREQ(unnamed.GetName(), "New Game Object");
    EXPECT_EQ(ClassesOf(unnamed), std::vector<ClassID>{Transform::kClassID});
    GameObject& named = Keep(CreateGameObjectFromScript("Girder"));
    EXPECT_STREQ(named.GetName(), "Girder");
    EXPECT_EQ(ClassesOf(named), std::vector<ClassID>{Transform::kClassID});
}

TEST_F(ComponentRulesTest, ScriptValidityRefusesWithTheScriptsName)
{
    struct Case
    {
        int validity;
        bool editor;
        const char* message;
    };
    // The value -1 appears twice, and the editor flag picks the text. The -3 row is an editor
    // script too but still gets the file name text, so that check takes precedence. The last row,
    // 7, gets the text about deriving from MonoBehaviour.
    const Case cases[] = {
        {-3, true,
         "Can't add script behaviour Truss.script. The scripts file name does not match the name of the class "
         "defined in the script!"},
        {-1, true,
         "Can't add script behaviour Truss.script because it is an editor script. To attach a script it needs to be "
         "outside the 'Editor' folder."},
        {-5, false, "Can't add script behaviour Truss.script. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour Truss.script. The script class can't be abstract!"},
        {-1, false,
         "Script Truss.script has not finished compilation yet. Please wait until compilation of the script has "
         "finished and try again."},
        {-6, false, "Can't add script behaviour Truss.script. Generic MonoBehaviours are not supported!"},
        {7, false, "Can't add script behaviour Truss.script. The script needs to derive from MonoBehaviour!"},
    };
    FakeScripts& scripts = UseScripts();
    // One script class serves for the whole table; its validity and editor flag are rewritten
    // before each attempt.
    FakeScripts::Class& truss = scripts.AddScript("Truss");
    GameObject& gameObject = MakeNode("Crane", nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        truss.validity = c.validity;
        truss.editor = c.editor;
        core::string error;
        EXPECT_EQ(AddComponent(gameObject, kScriptId, FakeScripts::Ptr(truss), &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message);
    }
    // The one component is the Transform that MakeNode attached, so none of the refusals left
    // anything behind.
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

TEST_F(ComponentRulesTest, ScriptsAllowedOnceRefuseASecondOfTheirKind)
{
    FakeScripts& scripts = UseScripts();
    FakeScripts::Class& vehicle = scripts.AddScript("Vehicle");
    FakeScripts::Class& truck = scripts.AddScript("Truck", &vehicle);
    FakeScripts::Class& car = scripts.AddScript("Car", &vehicle);
    // Truck and Car both name Vehicle as the class allowed once. Neither derives from the other,
    // but a Car is still refused where a Truck is present.
    truck.single = &vehicle;
    car.single = &vehicle;
    vehicle.single = &vehicle;

    GameObject& gameObject = MakeNode("Crane", nullptr);
    ASSERT_NE(AddComponent(gameObject, kScriptId, FakeScripts::Ptr(truck)), nullptr);
    core::string error;
    EXPECT_EQ(AddComponent(gameObject, kScriptId, FakeScripts::Ptr(car), &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add 'Car' to Crane because a 'Truck' is already added to the game object!\nA "
                                "GameObject can only contain one 'Vehicle' component.");

    GameObject& other = MakeNode("Other", nullptr);
    ASSERT_NE(AddComponent(other, kScriptId, FakeScripts::Ptr(vehicle)), nullptr);
    EXPECT_EQ(AddComponent(other, kScriptId, FakeScripts::Ptr(vehicle), &error), nullptr);
    // The added class, the present one and the limiting one are the same here, so the second
    // sentence about 'Vehicle' is left out.
    EXPECT_STREQ(error.c_str(), "Can't add 'Vehicle' to Other because a 'Vehicle' is already added to the game object!");
}

TEST_F(ComponentRulesTest, ScriptRequirementsAreAddedFirstAndCheckedLikeNativeOnes)
{
    FakeScripts& scripts = UseScripts();
    FakeScripts::Class& hinge = scripts.AddNative(kHingeJointId);
    FakeScripts::Class& body2D = scripts.AddNative(kRigidbody2DId);
    FakeScripts::Class& collider = scripts.AddNative(kColliderId);
    FakeScripts::Class& helper = scripts.AddScript("Helper");
    // AddClass creates no script object, and that is what makes the rules pass over this
    // requirement.
    FakeScripts::Class& unlisted = scripts.AddClass("Unlisted");
    FakeScripts::Class& spring = scripts.AddScript("Spring");
    // On the empty game object this gives the Transform and Rigidbody for the hinge joint, then
    // the joint, then Helper, and Spring itself last.
    spring.required = {&hinge, &helper, &unlisted};

    GameObject& gameObject = MakeGameObject("Crane");
    Component* added = AddComponent(gameObject, kScriptId, FakeScripts::Ptr(spring));
    ASSERT_NE(added, nullptr);
    // The type without a script object is skipped.
    EXPECT_EQ(ClassesOf(gameObject),
              (std::vector<ClassID>{Transform::kClassID, kRigidbodyId, kHingeJointId, kScriptId, kScriptId}));
    // Helper and Spring have the same class ID, so the bound script class is what tells them
    // apart. Index 3 is the requirement, attached before the component that asked for it.
    EXPECT_EQ(scripts.GetScriptClassOfComponent(gameObject.GetComponentAtIndex(3)), FakeScripts::Ptr(helper));
    EXPECT_EQ(scripts.GetScriptClassOfComponent(*added), FakeScripts::Ptr(spring));

    // Present ones are not added again.
    ASSERT_NE(AddComponent(gameObject, kScriptId, FakeScripts::Ptr(spring)), nullptr);
    // Five components were there and the second Spring is the sixth; the hinge joint and Helper
    // already present satisfy its requirements.
    EXPECT_EQ(gameObject.GetComponentCount(), 6);

    // A requirement that conflicts with one collected before it.
    FakeScripts::Class& mixed = scripts.AddScript("Mixed");
    // The hinge joint is collected first and is not attached when the Rigidbody2D is checked
    // against it. The refusal therefore speaks of the 'Joint' derived component and not of an
    // existing one.
    mixed.required = {&hinge, &body2D};
    GameObject& bare = MakeGameObject("Bare");
    core::string error;
    EXPECT_EQ(AddComponent(bare, kScriptId, FakeScripts::Ptr(mixed), &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add component 'Rigidbody2D' to Bare because it conflicts with the 'Joint' derived component!");
    // Requirements are checked as a group before any is attached, so the hinge joint that passed
    // is not added either. This leaves the object empty for the next case.
    EXPECT_EQ(bare.GetComponentCount(), 0);

    // An abstract requirement lists the concrete kinds.
    FakeScripts::Class& needsCollider = scripts.AddScript("NeedsCollider");
    // Collider is abstract and cannot be created on the script's behalf, so the caller is told
    // which concrete classes would do.
    needsCollider.required = {&collider};
    EXPECT_EQ(AddComponent(bare, kScriptId, FakeScripts::Ptr(needsCollider), &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Adding component failed. Add required component of type 'MeshCollider' or "
                                "'BoxCollider' or 'SphereCollider' or 'CapsuleCollider' or 'WheelCollider' to the "
                                "game object 'Bare' first.");
}

// --- Removing and destroying ---

TEST_F(ComponentRulesTest, AComponentOthersDependOnStaysUnlessAnotherOfItsKindRemains)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    Component* hinge = AddComponent(gameObject, kHingeJointId);
    ASSERT_NE(hinge, nullptr);
    // Index 0 is the Transform from MakeNode, and index 1 the Rigidbody that the hinge joint
    // brought along.
    Component& body = gameObject.GetComponentAtIndex(1);
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(body, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Rigidbody because HingeJoint depends on it");
    {
        LogCapture log;
        DestroyObjectHighLevel(&body);
        EXPECT_TRUE(Contains(log.Text(), "Can't remove Rigidbody because HingeJoint depends on it"));
    }
    // The refused call must leave the component attached.
    EXPECT_EQ(body.GetGameObjectPtr(), &gameObject);

    AddComponent(gameObject, kHingeJointId);
    EXPECT_FALSE(CanRemoveComponent(body, &error));
    // Dependents are listed per component, not per class, so two hinge joints appear as two names.
    EXPECT_STREQ(error.c_str(), "Can't remove Rigidbody because HingeJoint, HingeJoint depends on it");

    // AddRecording attaches without the rules, which would refuse a second Rigidbody. With two
    // present, either can go, because the other still meets the joints' requirement.
    RecordingComponent& second = AddRecording(gameObject, kRigidbodyId);
    EXPECT_TRUE(CanRemoveComponent(body, &error));
    // A successful check empties the text that the earlier refusal left in the string.
    EXPECT_TRUE(error.empty());
    const InstanceID bodyID = body.GetInstanceID();
    DestroyObjectHighLevel(&body);
    EXPECT_EQ(FindObjectInInstanceIDMap(bodyID), nullptr);
    // With the first one gone, this is the last Rigidbody and the hinge joints depend on it. The
    // error argument may be omitted.
    EXPECT_FALSE(CanRemoveComponent(second));
    // The dependency check can be skipped.
    const InstanceID secondID = second.GetInstanceID();
    DestroyObjectHighLevel(&second, true);
    EXPECT_EQ(FindObjectInInstanceIDMap(secondID), nullptr);
    EXPECT_EQ(ClassesOf(gameObject), (std::vector<ClassID>{Transform::kClassID, kHingeJointId, kHingeJointId}));
}

TEST_F(ComponentRulesTest, TransformsAreDestroyedOnlyWithTheirGameObject)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    LogCapture log;
    DestroyObjectHighLevel(&gameObject.GetTransform());
    EXPECT_TRUE(Contains(log.Text(), "Can't destroy Transform component of 'Crane'. If you want to destroy the game "
                                     "object, please call 'Destroy' on the game object instead. Destroying the "
                                     "transform component is not allowed."));

    GameObject& panel = MakeGameObject("Panel");
    ASSERT_NE(AddComponent(panel, kRectTransformId), nullptr);
    log.Clear();
    // The flag skips the dependency check but does not lift the ban on destroying a transform.
    DestroyObjectHighLevel(&panel.GetTransform(), true);
    EXPECT_TRUE(Contains(log.Text(), "Can't destroy RectTransform component of 'Panel'. If you want to destroy the "
                                     "game object, please call 'Destroy' on the game object instead. Destroying the "
                                     "RectTransform component is not allowed."));
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
    EXPECT_EQ(panel.GetComponentCount(), 1);
}

TEST_F(ComponentRulesTest, ScriptComponentsNameTheirClassAndAreDestroyedOnce)
{
    FakeScripts& scripts = UseScripts();
    FakeScripts::Class& anchor = scripts.AddScript("Anchor");
    GameObject& gameObject = MakeNode("Crane", nullptr);
    RecordingComponent& script = AddRecording(gameObject, kScriptId);
    scripts.Bind(script, anchor);
    RecordingComponent& joint = AddRecording(gameObject, kHingeJointId);
    // Hinge joints depend on rigid bodies, not on scripts.
    EXPECT_TRUE(CanRemoveComponent(script));
    // The script class was made without a namespace, so its name stands alone, while the engine
    // class below is shown with its prefix.
    EXPECT_EQ(std::string(DescribeObject(&script).c_str()), "Crane (Anchor)");
    EXPECT_EQ(std::string(DescribeObject(&joint).c_str()), "Crane (MirelEngine.HingeJoint)");

    // One whose destruction has begun is not destroyed again.
    script.WillDestroyComponent();
    LogCapture log;
    // The WillDestroyComponent call above was recorded, so FakeScripts::HasDestructionBegun
    // reports true and the request is refused with a log entry.
    DestroyObjectHighLevel(&script);
    EXPECT_TRUE(Contains(log.Text(), "Destroying object multiple times. Don't use DestroyImmediate on the same object "
                                     "in OnDisable or OnDestroy."));
    // Refusal leaves the component on its game object.
    EXPECT_EQ(script.GetGameObjectPtr(), &gameObject);
}

// Asks for its game object and itself to be destroyed again from within its own destruction
// callback, the point at which both are already on their way out.
class Destroyer : public RecordingComponent
{
public:
    using RecordingComponent::RecordingComponent;
    void WillDestroyComponent() override
    {
        RecordingComponent::WillDestroyComponent();
        DestroyObjectHighLevel(&GetGameObject());
        DestroyObjectHighLevel(this);
    }
};

TEST_F(ComponentRulesTest, DestroyingAGameObjectTwiceIsRefusedTheSecondTime)
{
    GameObject& root = MakeNode("Root", nullptr);
    GameObject& gameObject = MakeNode("Crane", &root);
    // Created by hand because the factories produce plain recording components. It therefore needs
    // an instance ID assigned before it is attached.
    auto* destroyer = MIREL_NEW(Destroyer, kMemBaseObject, kMemBaseObject, kMeshFilterId);
    Object::AssignNewInstanceId(*destroyer);
    gameObject.AddComponentInternal(*destroyer);
    const InstanceID destroyerID = destroyer->GetInstanceID();

    LogCapture log;
    // Destroying Crane calls back into Destroyer, which makes two nested requests. Each must be
    // refused with a message; accepting them would start the same destruction again.
    DestroyObjectHighLevel(&gameObject);
    // Once for the game object, once for the component on it.
    int count = 0;
    // The comparison adds 1 for a matching print and 0 otherwise, so unrelated log entries do not
    // change the count.
    for (const LogCapture::Print& print : log.Prints())
        count += print.text.find("Destroying object multiple times. Don't use DestroyImmediate on the same object "
                                 "in OnDisable or OnDestroy.") != std::string::npos;
    EXPECT_EQ(count, 2) << log.Text();
    EXPECT_EQ(FindObjectInInstanceIDMap(destroyerID), nullptr);
    EXPECT_EQ(root.GetTransform().GetChildrenCount(), 0);
}

TEST_F(ComponentRulesTest, DestroyingAHierarchyMarksParentsFirstAndTellsTheParent)
{
    FakeScripts& scripts = UseScripts();
    GameObject& root = MakeNode("Root", nullptr);
    GameObject& gameObject = MakeNode("Crane", &root);
    MakeNode("Hook", &gameObject);
    // IDs are gathered before the destruction because the objects cannot be asked for them
    // afterwards. The list ends up with 303 entries: the game object, its transform, 300 colliders
    // and the transform of Hook.
    std::vector<InstanceID> gone = {gameObject.GetInstanceID(), gameObject.GetTransform().GetInstanceID()};
    // Enough components for more than one batch.
    for (int i = 0; i < 300; ++i)
        gone.push_back(AddRecording(gameObject, kBoxColliderId).GetInstanceID());
    gone.push_back(gameObject.GetTransform().GetChild(0).GetInstanceID());

    DestroyObjectHighLevel(&gameObject);
    // Root is outside the destroyed part of the hierarchy and must not appear here.
    EXPECT_EQ(scripts.m_DestroyHooks, (std::vector<std::string>{"Crane", "Hook"}));
    for (InstanceID id : gone)
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr) << id;
    // Root survives, so its transform must drop the link to the destroyed child.
    EXPECT_EQ(root.GetTransform().GetChildrenCount(), 0);
}

TEST_F(ComponentRulesTest, DestroyRefusalsWhileActivatingOrInCallbacks)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    SetImmediateDestructionDisabled(true);
    {
        LogCapture log;
        DestroyObjectHighLevel(&gameObject);
        EXPECT_TRUE(Contains(log.Text(), "Destroying GameObjects immediately is not permitted during physics "
                                         "trigger/contact, animation event callbacks or OnValidate. You must use "
                                         "Destroy instead."));
    }
    // The switch is global and would affect later destruction, including the rest of this test, if
    // it stayed on.
    SetImmediateDestructionDisabled(false);
    EXPECT_EQ(FindObjectInInstanceIDMap(gameObject.GetInstanceID()), &gameObject);

    // A component destroyed from its game object's deactivation.
    class SelfRemover : public RecordingComponent
    {
    public:
        using RecordingComponent::RecordingComponent;
        // Runs while the game object is in the middle of deactivating its components, when
        // removing one would change the list being worked through.
        void DeactivateComponent(uint32_t) override { DestroyObjectHighLevel(this); }
    };
    auto* remover = MIREL_NEW(SelfRemover, kMemBaseObject, kMemBaseObject, kMeshFilterId);
    Object::AssignNewInstanceId(*remover);
    // The component is built by hand, so its ID is entered in the fixture's list for clean-up.
    m_Objects.push_back(remover->GetInstanceID());
    gameObject.AddComponentInternal(*remover);
    // The object has to be active first, or the deactivation below would have nothing to do and
    // the callback would not run.
    gameObject.Activate();
    LogCapture log;
    gameObject.Deactivate(0);
    EXPECT_TRUE(Contains(log.Text(), "Cannot destroy Component while GameObject is being activated or deactivated."));
    EXPECT_EQ(remover->GetGameObjectPtr(), &gameObject);

    // Other objects: detached components and assets go at once.
    RecordingComponent& loose = MakeComponent(kMeshFilterId);
    const InstanceID looseID = loose.GetInstanceID();
    DestroyObjectHighLevel(&loose);
    EXPECT_EQ(FindObjectInInstanceIDMap(looseID), nullptr);
}

TEST_F(ComponentRulesTest, AGameObjectDeletedInABatchLeavesTheActiveListOnTheMainThread)
{
    GameObject& gameObject = MakeNode("Flag", nullptr);
    gameObject.Activate();
    gameObject.SetTag(3);
    ASSERT_EQ(FindGameObjectWithTag(3), &gameObject);
    const InstanceID id = gameObject.GetInstanceID();
    // Deletes by ID while the object is still active, without going through
    // DestroyObjectHighLevel. If the active list kept its entry, the tag search below would come
    // across a deleted object.
    DeleteObjectsByInstanceID(&id, 1);
    EXPECT_EQ(FindGameObjectWithTag(3), nullptr);
}

// --- Searches and texts ---

TEST_F(ComponentRulesTest, SearchesWalkTheHierarchyInOrder)
{
    GameObject& root = MakeNode("Bridge", nullptr);
    RecordingComponent& rootBody = AddRecording(root, kRigidbodyId);
    GameObject& deck = MakeNode("Deck", &root);
    RecordingComponent& deckBox = AddRecording(deck, kBoxColliderId);
    GameObject& pier = MakeNode("Pier", &root);
    RecordingComponent& pierBox = AddRecording(pier, kBoxColliderId);
    GameObject& bolt = MakeNode("Bolt", &deck);
    root.Activate();
    deck.Activate();
    bolt.Activate();
    // Pier stays inactive.

    dynamic_array<Component*> found(kMemTempAlloc);
    GetComponentsInChildren(root, false, kColliderId, found);
    // Pier's collider is left out because its game object is inactive. Asking for Collider finds
    // the BoxCollider, since this search accepts derived classes.
    EXPECT_EQ(std::vector<Component*>(found.begin(), found.end()), (std::vector<Component*>{&deckBox}));
    // Emptied so that the next comparison sees the results of the second search alone.
    found.clear();
    GetComponentsInChildren(root, true, kColliderId, found);
    EXPECT_EQ(std::vector<Component*>(found.begin(), found.end()), (std::vector<Component*>{&deckBox, &pierBox}));

    // Bolt and Deck have no Rigidbody, so the search climbs two levels to Bridge.
    EXPECT_EQ(GetComponentInParent(bolt, kRigidbodyId), &rootBody);
    EXPECT_EQ(GetComponentInParent(bolt, kBoxColliderId), &deckBox);
    // Exact class only.
    EXPECT_EQ(GetComponentInParent(bolt, kColliderId), nullptr);
    // Accepts derived classes, unlike the parent search above, which finds nothing for the same
    // Collider ID.
    EXPECT_EQ(FindComponentOfType(deck, kColliderId), &deckBox);

    EXPECT_EQ(std::string(GetHierarchyPath(&bolt).c_str()), "Bridge/Deck/Bolt");
    // A component has no path of its own and reports that of its game object.
    EXPECT_EQ(std::string(GetHierarchyPath(&deckBox).c_str()), "Bridge/Deck");
    EXPECT_EQ(std::string(GetSceneHierarchyPathText(&bolt.GetTransform()).c_str()),
              "Scene hierarchy path \"Bridge/Deck/Bolt\"");
    RecordingComponent& loose = MakeComponent(kMeshFilterId);
    // A component without a game object gives an empty text, and the scene variant then leaves out
    // its introductory words as well.
    EXPECT_TRUE(GetHierarchyPath(&loose).empty());
    EXPECT_TRUE(GetSceneHierarchyPathText(&loose).empty());
    EXPECT_EQ(std::string(DescribeObject(nullptr).c_str()), "null");
    EXPECT_EQ(std::string(DescribeObject(&root).c_str()), "Bridge (MirelEngine.GameObject)");
}

TEST_F(ComponentRulesTest, ScriptComponentsAreFoundByTheirClassOrASubclass)
{
    FakeScripts& scripts = UseScripts();
    FakeScripts::Class& vehicle = scripts.AddScript("Vehicle");
    FakeScripts::Class& truck = scripts.AddScript("Truck", &vehicle);
    FakeScripts::Class& other = scripts.AddScript("Other");
    GameObject& gameObject = MakeNode("Crane", nullptr);
    RecordingComponent& script = AddRecording(gameObject, kScriptId);
    scripts.Bind(script, truck);
    EXPECT_EQ(FindComponentOfType(gameObject, kScriptId, FakeScripts::Ptr(vehicle)), &script);
    EXPECT_EQ(FindComponentOfType(gameObject, kScriptId, FakeScripts::Ptr(other)), nullptr);
    // Without a script class to compare with, no script component matches, although one is
    // attached.
    EXPECT_EQ(FindComponentOfType(gameObject, kScriptId, nullptr), nullptr);
}

TEST_F(ComponentRulesTest, TagSearchesAndTheMainCamera)
{
    GameObject& disabledCamera = MakeNode("Disabled", nullptr);
    RecordingComponent& off = AddRecording(disabledCamera, kCameraId);
    GameObject& camera = MakeNode("Camera", nullptr);
    RecordingComponent& on = AddRecording(camera, kCameraId);
    GameObject& untaggedCamera = MakeNode("Untagged", nullptr);
    AddRecording(untaggedCamera, kCameraId);
    GameObject& player = MakeNode("Player", nullptr);
    // The order of activation is the order in which the searches below meet the objects, so
    // Disabled comes before Camera.
    for (GameObject* g : {&disabledCamera, &camera, &untaggedCamera, &player})
        g->Activate();
    disabledCamera.SetTag(5);
    camera.SetTag(5);
    player.SetTag(6);

    EXPECT_EQ(FindGameObjectWithTag(5), &disabledCamera);
    EXPECT_EQ(FindGameObjectWithTag(6), &player);
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(5, tagged);
    EXPECT_EQ(std::vector<GameObject*>(tagged.begin(), tagged.end()),
              (std::vector<GameObject*>{&disabledCamera, &camera}));

    // No enabled query is installed yet, so the component named off is still accepted, being on
    // the first object with tag 5.
    EXPECT_EQ(FindMainCamera(), &off);
    // Static so that the lambda below can read it without a capture. It is assigned separately
    // because a static initialiser runs once, and a repeated run of the test would have a
    // different component.
    static const Component* s_Disabled = nullptr;
    s_Disabled = &off;
    SetBehaviourEnabledQuery([](const Component& behaviour) { return &behaviour != s_Disabled; });
    // The query now reports the first camera as disabled, so the search moves on to the next one
    // with the tag. The camera without a tag is not chosen.
    EXPECT_EQ(FindMainCamera(), &on);
}
}
