/*
 * Checks that removing a list of components takes a requiring component before the one it
 * requires, and that a body lookup is cached on its object. Small scripts with requirement
 * attributes form a chain, a shared requirement and a cycle. Each notes a name in a shared list
 * when it is destroyed, and the tests compare that list with the expected order. The joint and
 * cache tests use engine physics components and install a physics world for them.
 */
#include "Game/Framework/Objects/ComponentRemoval.h"
#include "Game/Framework/Utilities/Scene/ComponentCache.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::ComponentRemoval;

// Names in the order of destruction. The scripts write to it from OnDestroy, and SetUp empties it
// because the teardown of an earlier test may have destroyed scripts too.
std::vector<std::string> g_Destroyed;

// Each says when it goes.
#define REMOVAL_SCRIPT_BODY(Name)                                                                                      \
    MIREL_CLASS(Name, ME::MonoBehaviour, "RemovalTests", #Name)                                                        \
    void OnDestroy()                                                                                                   \
    {                                                                                                                  \
        g_Destroyed.push_back(#Name);                                                                                  \
    }

// Top requires Middle requires Bottom; Loose requires Bottom; Ring and Link require each other;
// Needy requires Helper.
class Bottom : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Bottom)
};
class Middle : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Middle)
    MIREL_CLASS_ATTRIBUTE(ME::RequiredComponents<Bottom>)
};
class Top : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Top)
    MIREL_CLASS_ATTRIBUTE(ME::RequiredComponents<Middle>)
};
// Inherits Top's requirement.
class DerivedTop final : public Top
{
    // Without a body macro of its own it keeps Top's OnDestroy, so destroying a DerivedTop is
    // noted as "Top".
    MIREL_CLASS(DerivedTop, Top, "RemovalTests", "DerivedTop")
};
class Loose : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Loose)
    MIREL_CLASS_ATTRIBUTE(ME::RequiredComponents<Bottom>)
};
class Helper : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Helper)
};
class Needy : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Needy)
    MIREL_CLASS_ATTRIBUTE(ME::RequiredComponents<Helper>)
};
// Ring's attribute has to name Link before Link is defined, as the two require each other.
class Link;
class Ring : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Ring)
    MIREL_CLASS_ATTRIBUTE(ME::RequiredComponents<Link>)
};
class Link : public ME::MonoBehaviour
{
    REMOVAL_SCRIPT_BODY(Link)
    MIREL_CLASS_ATTRIBUTE(ME::RequiredComponents<Ring>)
};
#undef REMOVAL_SCRIPT_BODY

// The suite's setup passes this function to OpenAssemblies. A script class added to these tests
// needs a line here as well.
void RegisterRemovalTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Bottom>(image);
    SR::RegisterClass<Middle>(image);
    SR::RegisterClass<Top>(image);
    SR::RegisterClass<Loose>(image);
    SR::RegisterClass<DerivedTop>(image);
    SR::RegisterClass<Helper>(image);
    SR::RegisterClass<Needy>(image);
    SR::RegisterClass<Ring>(image);
    SR::RegisterClass<Link>(image);
}

class ComponentRemovalTest : public framework_test::FrameworkTest
{
protected:
    using List = ComponentRemoval::ComponentList;

    static void SetUpTestSuite() { OpenAssemblies("RemovalTests.dll", &RegisterRemovalTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        g_Destroyed.clear();
    }

    // The object's script components, in component order.
    static Ref<List> ScriptsOf(const Ref<ME::GameObject>& gameObject)
    {
        // Builds a new list on each call, so the result can go to RemoveInOrder, which takes
        // removed entries out of the list it gets. Asking for MonoBehaviour leaves out the
        // transform and the physics components.
        Ref<List> list(List::New());
        Ref<ME::GameObject::ComponentArray> all = gameObject->GetComponents(SR::TypeOf<ME::MonoBehaviour>());
        for (const Ref<ME::Component>& component : *all)
            list->Add(component);
        return list;
    }
    static int32_t ScriptCount(const Ref<ME::GameObject>& gameObject) { return ScriptsOf(gameObject)->Count(); }
};

TEST_F(ComponentRemovalTest, AnEmptyListIsDone)
{
    EXPECT_TRUE(ComponentRemoval::RemoveInOrder(Ref<List>(List::New())));
}

TEST_F(ComponentRemovalTest, ARequiringComponentGoesBeforeWhatItRequires)
{
    // Components are added by hand (the engine adds required scripts only for classes it has a
    // script asset of), each list leading with the requiring side, which is the order in which a
    // requirement gets its node before its own declarations are read.
    struct Case
    {
        const char* name;
        Mirel::ScriptRuntime::TracedVector<Ref<System::Type>> added;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"pair", {SR::TypeOf<Middle>(), SR::TypeOf<Bottom>()}, {"Middle", "Bottom"}},
        {"chain", {SR::TypeOf<Top>(), SR::TypeOf<Middle>(), SR::TypeOf<Bottom>()}, {"Top", "Middle", "Bottom"}},
        // The requirement comes with the base class's attribute.
        {"inherited",
         {SR::TypeOf<DerivedTop>(), SR::TypeOf<Middle>(), SR::TypeOf<Bottom>()},
         {"Top", "Middle", "Bottom"}},
        // Two of one type go in the same pass; Bottom waits for both.
        {"twins", {SR::TypeOf<Loose>(), SR::TypeOf<Loose>(), SR::TypeOf<Bottom>()}, {"Loose", "Loose", "Bottom"}},
    };
    // A component can go once nothing left in the list requires it. In the chain Top is free at
    // once, then Middle, then Bottom; with the twins both Loose go and then Bottom. The inherited
    // row expects "Top", as that is the name a DerivedTop notes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp clears once per test, but this loop destroys a set of scripts in each round.
        g_Destroyed.clear();
        Ref<ME::GameObject> object = MakeGameObject(c.name);
        for (const Ref<System::Type>& type : c.added)
            object->AddComponent(type);
        Ref<List> list = ScriptsOf(object);
        // Stops here if adding a component brought a required one along, which would put extra
        // entries in the list.
        ASSERT_EQ(list->Count(), int32_t(c.order.size()));
        EXPECT_TRUE(ComponentRemoval::RemoveInOrder(list));
        EXPECT_EQ(g_Destroyed, c.order);
        EXPECT_EQ(list->Count(), 0);
        // Asks the object again, as the emptied list alone would not prove that the components are
        // gone from it.
        EXPECT_EQ(ScriptCount(object), 0);
        EXPECT_EQ(TakeLog(), "");
    }
}

TEST_F(ComponentRemovalTest, ARequirementOutsideTheListStays)
{
    Ref<ME::GameObject> object = MakeGameObject();
    Ref<ME::Component> needy = object->AddComponent(SR::TypeOf<Needy>());
    object->AddComponent(SR::TypeOf<Helper>());
    Ref<List> list(List::New());
    // Needy is the one entry. The removal must not follow its requirement to Helper, which stays
    // on the object.
    list->Add(needy);
    EXPECT_TRUE(ComponentRemoval::RemoveInOrder(list));
    EXPECT_EQ(g_Destroyed, std::vector<std::string>{"Needy"});
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(object->GetComponent(SR::TypeOf<Helper>()) == nullptr);
}

TEST_F(ComponentRemovalTest, ACycleKeepsItsComponentsAndSaysSo)
{
    Ref<ME::GameObject> object = MakeGameObject();
    object->AddComponent(SR::TypeOf<Ring>());
    object->AddComponent(SR::TypeOf<Link>());
    Ref<List> list = ScriptsOf(object);
    ASSERT_EQ(list->Count(), 2);
    TakeLog();
    // Each of the two waits for the other, so neither can go first: the call answers false, and
    // the list and the object keep both.
    EXPECT_FALSE(ComponentRemoval::RemoveInOrder(list));
    EXPECT_TRUE(g_Destroyed.empty());
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(ScriptCount(object), 2);
}

// The pieces that need the physics module.
class JointRemovalTest : public ComponentRemovalTest
{
protected:
    void SetUp() override
    {
        ComponentRemovalTest::SetUp();
        m_World.Install();
    }
    void TearDown() override
    {
        // The base tears down first, with the physics world still installed.
        ComponentRemovalTest::TearDown();
        m_World.Uninstall();
    }

    framework_test::PhysicsWorld m_World;
};

// A joint goes before the body it is attached to, whatever the order of the list.
TEST_F(JointRemovalTest, AJointGoesBeforeItsBody)
{
    Ref<ME::GameObject> object = MakeGameObject("Hinge");
    Ref<ME::Component> body = object->AddComponent(SR::TypeOf<ME::Rigidbody>());
    Ref<ME::Component> joint = object->AddComponent(SR::TypeOf<ME::HingeJoint>());
    ASSERT_FALSE(joint == nullptr);
    TakeLog();
    Ref<List> list(List::New());
    // The list leads with the body, the reverse of the order in which the two have to go.
    list->Add(body);
    list->Add(joint);
    EXPECT_TRUE(ComponentRemoval::RemoveInOrder(list));
    EXPECT_EQ(list->Count(), 0);
    // The variables were not reassigned: a reference to a destroyed component compares equal to
    // null, which is how the test sees that both are gone.
    EXPECT_TRUE(body == nullptr);
    EXPECT_TRUE(joint == nullptr);
    EXPECT_EQ(TakeLog(), "");
}

// The body is looked up once, then served from the object's cache, from any of its components.
TEST_F(JointRemovalTest, TheBodyCacheServesEveryComponentOfTheObject)
{
    using Tarnwell::ComponentCache;
    Ref<ME::GameObject> object = MakeGameObject("Beam");
    Ref<ME::Component> bottom = object->AddComponent(SR::TypeOf<Bottom>());
    // Without a body the cache holds nothing and looks again next time.
    EXPECT_TRUE(ComponentCache::Get(bottom) == nullptr);
    // The lookup above found no body. Had that miss been kept, the same call after this line would
    // still answer null.
    Ref<ME::Rigidbody> body = SR::RefCast<ME::Rigidbody>(object->AddComponent(SR::TypeOf<ME::Rigidbody>()));
    EXPECT_EQ(ComponentCache::Get(bottom).Get(), body.Get());
    EXPECT_EQ(ComponentCache::Get(object->get_transform()).Get(), body.Get());
    // The cache is itself a component of the object, and one instance serves the calls made
    // through Bottom and through the transform.
    EXPECT_EQ(object->GetComponents(SR::TypeOf<ComponentCache>())->GetLength(), 1);
    EXPECT_TRUE(ComponentCache::Get(nullptr) == nullptr);
}

} // namespace
