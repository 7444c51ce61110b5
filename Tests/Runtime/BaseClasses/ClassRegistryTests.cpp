/*
 * Compares the class registry with a handwritten table of ids, names, bases and abstract flags,
 * then tests the services built on it: lookups, derivation queries, object production and
 * registration. The table drives the per-class check, the scan of the whole id range and the
 * expected lists of derived classes, so a class added to the engine has to be added there as well.
 * The production tests swap the function that is told of new objects for one that records its
 * calls, and put the previous one back afterwards. The last test registers one id twice and then
 * frees the entry, so that it can be repeated in the same process.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// One row of the table below. Rows must stay in ascending id order, because two tests build their
// expected lists by walking the table and compare them element by element with results in id
// order.
struct ExpectedClass
{
    ClassID id;
    const char* name;
    ClassID base;
    bool isAbstract;
};

// The registered classes as the engine documents them: id, name, base (-1 none), abstract.
const ExpectedClass kExpectedClasses[] = {
        {0, "Object", -1, true},
        {1, "GameObject", 18, false},
        {2, "Component", 18, false},
        {3, "LevelGameManager", 9, true},
        {4, "Transform", 2, false},
        {5, "TimeManager", 6, false},
        {6, "GlobalGameManager", 9, true},
        {8, "Behaviour", 2, true},
        {9, "GameManager", 0, true},
        {11, "AudioManager", 6, false},
        {12, "ParticleAnimator", 2, false},
        {13, "InputManager", 6, false},
        {18, "EditorExtension", 0, false},
        {19, "Physics2DSettings", 6, false},
        {20, "Camera", 8, false},
        {21, "Material", 130, false},
        {23, "MeshRenderer", 25, false},
        {25, "Renderer", 2, true},
        {26, "ParticleRenderer", 25, false},
        {27, "Texture", 130, true},
        {28, "Texture2D", 27, false},
        {30, "GraphicsSettings", 6, false},
        {33, "MeshFilter", 2, false},
        {43, "Mesh", 130, false},
        {45, "Skybox", 8, false},
        {47, "QualitySettings", 6, false},
        {48, "Shader", 49, false},
        {49, "TextAsset", 130, false},
        {50, "Rigidbody2D", 2, false},
        {53, "Collider2D", 8, true},
        {54, "Rigidbody", 2, false},
        {55, "PhysicsManager", 6, false},
        {56, "Collider", 2, true},
        {57, "Joint", 2, true},
        {59, "HingeJoint", 57, false},
        {64, "MeshCollider", 56, false},
        {65, "BoxCollider", 56, false},
        {74, "AnimationClip", 207, false},
        {78, "TagManager", 6, false},
        {81, "AudioListener", 180, false},
        {82, "AudioSource", 180, false},
        {83, "AudioClip", 271, false},
        {84, "RenderTexture", 27, false},
        {88, "ParticleEmitter", 2, true},
        {89, "Cubemap", 28, false},
        {90, "Avatar", 130, false},
        {91, "AnimatorController", 93, false},
        {92, "GUILayer", 8, false},
        {93, "RuntimeAnimatorController", 130, true},
        {94, "ScriptMapper", 6, false},
        {95, "Animator", 320, false},
        {96, "TrailRenderer", 25, false},
        {98, "DelayedCallManager", 6, false},
        {102, "TextMesh", 2, false},
        {104, "RenderSettings", 3, false},
        {108, "Light", 8, false},
        {111, "Animation", 8, false},
        {114, "MonoBehaviour", 8, false},
        {115, "MonoScript", 49, false},
        {116, "MonoManager", 6, false},
        {117, "Texture3D", 27, false},
        {119, "Projector", 8, false},
        {120, "LineRenderer", 25, false},
        {121, "Flare", 130, false},
        {124, "FlareLayer", 8, false},
        {128, "Font", 130, false},
        {129, "PlayerSettings", 6, false},
        {130, "NamedObject", 18, true},
        {132, "GUIText", 133, false},
        {133, "GUIElement", 8, true},
        {134, "PhysicMaterial", 130, false},
        {135, "SphereCollider", 56, false},
        {136, "CapsuleCollider", 56, false},
        {137, "SkinnedMeshRenderer", 25, false},
        {138, "FixedJoint", 57, false},
        {141, "BuildSettings", 6, false},
        {142, "AssetBundle", 130, false},
        {145, "SpringJoint", 57, false},
        {146, "WheelCollider", 56, false},
        {147, "ResourceManager", 6, false},
        {148, "NetworkView", 8, false},
        {149, "NetworkManager", 6, false},
        {150, "PreloadData", 130, false},
        {153, "ConfigurableJoint", 57, false},
        {155, "MasterServerInterface", 6, false},
        {156, "TerrainData", 130, false},
        {157, "LightmapSettings", 3, false},
        {180, "AudioBehaviour", 8, true},
        {198, "ParticleSystem", 2, false},
        {199, "ParticleSystemRenderer", 25, false},
        {200, "ShaderVariantCollection", 130, false},
        {207, "Motion", 130, true},
        {212, "SpriteRenderer", 25, false},
        {213, "Sprite", 130, false},
        {218, "Terrain", 8, false},
        {222, "CanvasRenderer", 2, false},
        {223, "Canvas", 8, false},
        {224, "RectTransform", 4, false},
        {225, "CanvasGroup", 8, false},
        {258, "LightProbes", 130, false},
        {271, "SampleClip", 130, false},
        {273, "AudioMixerGroup", 130, false},
        {300, "RuntimeInitializeOnLoadManager", 6, false},
        {320, "DirectorPlayer", 8, true},};

// The concrete classes that have a C++ type so far.
constexpr ClassID kProducibleClasses[] = {
    1,  // GameObject
    2,  // Component
    4,  // Transform
    5,  // TimeManager
    11, // AudioManager
    13, // InputManager
    18, // EditorExtension
    30, // GraphicsSettings
    33, // MeshFilter
    43, // Mesh
    47, // QualitySettings
    49, // TextAsset
    55, // PhysicsManager
    78, // TagManager
    81, // AudioListener
    82, // AudioSource
    96, // TrailRenderer
    98, // DelayedCallManager
    114, // MonoBehaviour
    115, // MonoScript
    116, // MonoManager
    120, // LineRenderer
    129, // PlayerSettings
    134, // PhysicMaterial
    141, // BuildSettings
    142, // AssetBundle
    147, // ResourceManager
    149, // NetworkManager
    155, // MasterServerInterface
    148, // NetworkView
    150, // PreloadData
    224, // RectTransform
    300, // RuntimeInitializeOnLoadManager
    54, // Rigidbody
    65, // BoxCollider
    135, // SphereCollider
    136, // CapsuleCollider
    64, // MeshCollider
    146, // WheelCollider
    59, // HingeJoint
    138, // FixedJoint
    145, // SpringJoint
    153, // ConfigurableJoint
    20, // Camera
    23, // MeshRenderer
    137, // SkinnedMeshRenderer
    84, // RenderTexture
    95, // Animator
    74, // AnimationClip
    90, // Avatar
    91, // AnimatorController
    111, // Animation
    104, // RenderSettings
    108, // Light
    258, // LightProbes
    157, // LightmapSettings
    45, // Skybox
    121, // Flare
    124, // FlareLayer
    119, // Projector
    92, // GUILayer
    132, // GUIText
    102, // TextMesh
    48, // Shader
    94, // ScriptMapper
    200, // ShaderVariantCollection
    21, // Material
    28, // Texture2D
    89, // Cubemap
    117, // Texture3D
    128, // Font
    222, // CanvasRenderer
    223, // Canvas
    225, // CanvasGroup
    213, // Sprite
    212, // SpriteRenderer
    271, // SampleClip
    83, // AudioClip
    273, // AudioMixerGroup
    156, // TerrainData
    218, // Terrain
    198, // ParticleSystem
    199, // ParticleSystemRenderer
    12, // ParticleAnimator
    26, // ParticleRenderer
    19, // Physics2DSettings
    50, // Rigidbody2D
};

// Through the lifetime steps, so that no freed object stays in the id map.
void DeleteProduced(Object* object)
{
    DestroySingleObject(object);
}

TEST(ClassRegistry, EveryListedClassHasItsIdNameBaseAndAbstractFlag)
{
    // Guards against a row lost or added by accident; whoever extends the table has to raise this
    // number too.
    ASSERT_EQ(std::size(kExpectedClasses), 104u);
    for (const ExpectedClass& expected : kExpectedClasses)
    {
        // Adds the class name to each failure message of this round, since the expectations below
        // do not print which row they belong to.
        SCOPED_TRACE(expected.name);
        const ClassRecord* record = FindClassRecord(expected.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->classID, expected.id);
        EXPECT_STREQ(record->name, expected.name);
        EXPECT_EQ(record->isAbstract, expected.isAbstract);
        // Bases are compared by address, so a base must be the very record that a lookup by its id
        // returns, not just one with equal contents.
        if (expected.base < 0)
            EXPECT_EQ(record->base, nullptr);
        else
            EXPECT_EQ(record->base, FindClassRecord(expected.base));
        EXPECT_STREQ(ClassIdToName(expected.id), expected.name);
        // Looking the name up must lead back to the same id, which also rules out two listed
        // classes sharing a name.
        EXPECT_EQ(ClassNameToId(expected.name), expected.id);
        // Only the concrete classes that have a C++ type so far can be produced.
        const bool producible = std::count(std::begin(kProducibleClasses), std::end(kProducibleClasses), expected.id) != 0;
        // Works in both directions: a class that gains a factory without being added to
        // kProducibleClasses fails here, and so does a listed one without a factory. Abstract
        // classes are not in that list, so they must have none.
        EXPECT_EQ(record->factory != nullptr, producible);
    }
}

// Covers what a check driven by the table cannot see: a class that is registered but has no row.
// The scan collects each id in range that has a record, and the result must equal the table plus
// the tests' own classes.
TEST(ClassRegistry, OnlyListedAndTestClassesAreRegistered)
{
    std::vector<ClassID> registered;
    for (ClassID id = 0; id < kClassIdCount; ++id)
    {
        if (FindClassRecord(id) != nullptr)
            registered.push_back(id);
    }
    std::vector<ClassID> expected;
    for (const ExpectedClass& c : kExpectedClasses)
        expected.push_back(c.id);
    // In ascending id order, as the walk above finds them.
    expected.push_back(kUnproducibleComponentClassID);
    expected.push_back(TestAsset::kClassID);
    expected.push_back(TestLinkComponent::kClassID);
    expected.push_back(kRefusingClassID);
    expected.push_back(TestWidget::kClassID);
    EXPECT_EQ(registered, expected);
    // The first id beyond either end of the range, and one far past it, must give null instead of
    // reading outside the registry.
    EXPECT_EQ(FindClassRecord(-1), nullptr);
    EXPECT_EQ(FindClassRecord(kClassIdCount), nullptr);
    EXPECT_EQ(FindClassRecord(100000), nullptr);
}

TEST(ClassRegistry, ObjectIsAbstractWithoutFactoryOrBase)
{
    const ClassRecord* object = FindClassRecord(0);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "Object");
    EXPECT_EQ(object->base, nullptr);
    EXPECT_EQ(object->factory, nullptr);
    EXPECT_TRUE(object->isAbstract);
    // The recorded size is a signed 32-bit number, hence the cast of sizeof before the comparison.
    EXPECT_EQ(object->size, int32_t(sizeof(Object)));
}

TEST(ClassRegistry, NameAndIdLookups)
{
    EXPECT_EQ(ClassNameToId("Transform"), 4);
    // Names match exactly: a different case or a trailing space is enough to get -1, the answer
    // for an unknown name.
    EXPECT_EQ(ClassNameToId("transform"), -1);
    EXPECT_EQ(ClassNameToId(""), -1);
    EXPECT_EQ(ClassNameToId("Transform "), -1);
    EXPECT_EQ(ClassNameToId(core::string("RectTransform")), 224);
    // Id 7 lies within the range but has no class; it gets the same answer as the ids outside the
    // range.
    EXPECT_STREQ(ClassIdToName(7), "");
    EXPECT_STREQ(ClassIdToName(-1), "");
    EXPECT_STREQ(ClassIdToName(100000), "");
}

TEST(ClassRegistry, SuperClassIds)
{
    struct Case { ClassID id; ClassID super; };
    // The pair {0, 0} is the special one: Object has no base, yet its super class id is 0 and not
    // -1. Code that climbs by super class ids therefore has to stop at 0, or it would loop there
    // forever.
    const Case cases[] = {{1, 18}, {18, 0}, {9, 0}, {0, 0}, {224, 4}, {89, 28}, {95, 320}, {83, 271}};
    for (const Case& c : cases)
        EXPECT_EQ(GetSuperClassId(c.id), c.super) << c.id;
}

// Tests each pair of ids in the range against the base pointers, then repeats a few pairs with
// answers written by hand, which do not depend on what the registry holds as bases.
TEST(ClassRegistry, DerivationFollowsTheBaseChains)
{
    for (ClassID id = 0; id < kClassIdCount; ++id)
    {
        const ClassRecord* record = FindClassRecord(id);
        if (record == nullptr)
        {
            // An id without a class is not even derived from itself, unlike a registered one.
            EXPECT_FALSE(IsDerivedFrom(id, id)) << id;
            EXPECT_FALSE(IsDerivedFrom(id, 0)) << id;
            continue;
        }
        EXPECT_TRUE(IsDerivedFrom(id, id)) << id;
        EXPECT_TRUE(IsDerivedFrom(id, 0)) << id;
        // Exactly the classes on the chain are bases.
        std::vector<bool> onChain(kClassIdCount, false);
        // Marks the class itself and each base up to Object. For Cubemap this sets 89, 28, 27,
        // 130, 18 and 0, and IsDerivedFrom must be true for exactly these.
        for (const ClassRecord* base = record; base != nullptr; base = base->base)
            onChain[size_t(base->classID)] = true;
        for (ClassID base = 0; base < kClassIdCount; ++base)
            EXPECT_EQ(IsDerivedFrom(id, base), onChain[size_t(base)]) << id << " from " << base;
    }

    struct Case { ClassID derived; ClassID base; bool expected; };
    // Picks relations that are easy to get wrong: GameManager (9) hangs directly off Object and so
    // is not an EditorExtension (18); RenderTexture (84) is a sibling of Texture2D (28) under
    // Texture; RenderSettings (104) reaches GameManager through 3, not through 6. The last two
    // rows put the unregistered id 7 on either side.
    const Case cases[] = {
        {224, 4, true}, {4, 224, false}, {9, 18, false}, {1, 18, true},  {89, 130, true},
        {89, 27, true}, {84, 28, false}, {95, 8, true},  {104, 9, true}, {104, 6, false},
        {7, 0, false},  {0, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
}

TEST(ClassRegistry, FindAllDerivedClassesInAscendingOrder)
{
    dynamic_array<ClassID> concrete;
    // The last argument leaves abstract classes out when true. Both variants are run, and the
    // expected lists come from the table filtered with IsDerivedFrom, so this test relies on the
    // derivation test above.
    FindAllDerivedClasses(2, concrete, true);
    std::vector<ClassID> expectedConcrete;
    dynamic_array<ClassID> all;
    FindAllDerivedClasses(2, all, false);
    std::vector<ClassID> expectedAll;
    for (const ExpectedClass& c : kExpectedClasses)
    {
        if (!IsDerivedFrom(c.id, 2))
            continue;
        expectedAll.push_back(c.id);
        if (!c.isAbstract)
            expectedConcrete.push_back(c.id);
    }
    // The tests' own component classes, above every listed id.
    expectedAll.push_back(kUnproducibleComponentClassID);
    expectedConcrete.push_back(kUnproducibleComponentClassID);
    expectedAll.push_back(TestLinkComponent::kClassID);
    expectedConcrete.push_back(TestLinkComponent::kClassID);
    // Copied into a std::vector to be compared with the expected list, order included.
    EXPECT_EQ(std::vector<ClassID>(concrete.begin(), concrete.end()), expectedConcrete);
    EXPECT_EQ(std::vector<ClassID>(all.begin(), all.end()), expectedAll);
    ASSERT_FALSE(concrete.empty());
    // The class asked about counts as derived from itself, so Component heads its own list when it
    // is concrete.
    EXPECT_EQ(concrete[0], 2);
    EXPECT_EQ(std::count(concrete.begin(), concrete.end(), 8), 0);  // Behaviour is abstract
    // RectTransform is reached only through Transform, so this shows that indirect descendants are
    // found, and found once.
    EXPECT_EQ(std::count(concrete.begin(), concrete.end(), 224), 1);

    dynamic_array<ClassID> rect;
    rect.push_back(-5);  // appended to, not replaced
    FindAllDerivedClasses(224, rect, false);
    EXPECT_EQ(std::vector<ClassID>(rect.begin(), rect.end()), (std::vector<ClassID>{-5, 224}));
}

// One call of the registration function as the test saw it. The pointer does not own the object;
// the test that produced it has to delete it.
struct RecordedRegistration
{
    Object* object;
    InstanceID id;
    ObjectCreationMode mode;
};
// Kept outside the fixture because RecordRegistration is a free function whose arguments give it
// no way to reach a fixture. SetUp clears it, so calls from an earlier test do not count.
std::vector<RecordedRegistration> s_Recorded;

void RecordRegistration(Object& object, ObjectCreationMode mode)
{
    s_Recorded.push_back({&object, object.GetInstanceID(), mode});
}

class ProduceObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Recorded.clear();
        // Setting a function returns the one it replaces, which is kept for TearDown.
        // RecordRegistration does not pass calls on to the previous function, so a missing restore
        // would leave later tests with a recorder instead of the usual registration.
        m_PreviousRegisterFunction = SetProducedObjectRegisterFunction(&RecordRegistration);
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so the previous function
    // comes back either way.
    void TearDown() override { SetProducedObjectRegisterFunction(m_PreviousRegisterFunction); }

    ObjectRegisterFunction m_PreviousRegisterFunction = nullptr;
};

TEST_F(ProduceObjectTest, NewRunTimeIdsAreEvenNegativeAndConsecutive)
{
    // An id of 0 asks for a new run-time id; any other value is used as given, as the next test
    // shows.
    Object* first = ProduceObject(TestWidget::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = ProduceObject(TestWidget::kClassID, 0, kMemBaseObject, kCreateObjectMutexHeld);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // An upper bound, not an exact value, because earlier tests in the same process may already
    // have used up ids. In a fresh run the first could be -12 and the second -14.
    EXPECT_LE(first->GetInstanceID(), -12);
    // The remainder of an odd negative number is -1 in C++, so comparing with 0 is a valid test
    // for even ids below zero.
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
    for (Object* object : {first, second})
    {
        EXPECT_EQ(object->GetClassID(), TestWidget::kClassID);
        EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
        EXPECT_STREQ(GetClassNameOfObject(*object), "TestWidget");
        EXPECT_TRUE(IsDerivedFrom(*object, 0));
        EXPECT_NE(dynamic_cast<TestWidget*>(object), nullptr);
    }
    // Both modes used here report the new object, in the order of production, and the mode reaches
    // the registration function unchanged.
    ASSERT_EQ(s_Recorded.size(), 2u);
    EXPECT_EQ(s_Recorded[0].object, first);
    EXPECT_EQ(s_Recorded[0].mode, kCreateObjectDefault);
    EXPECT_EQ(s_Recorded[1].object, second);
    EXPECT_EQ(s_Recorded[1].mode, kCreateObjectMutexHeld);
    DeleteProduced(first);
    DeleteProduced(second);
}

TEST_F(ProduceObjectTest, GivenIdsAreKeptAndLoadingThreadObjectsStayUnregistered)
{
    struct Case { ObjectCreationMode mode; bool registered; };
    const Case cases[] = {
        {kCreateObjectDefault, true}, {kCreateObjectFromLoadingThread, false}, {kCreateObjectMutexHeld, true}};
    for (const Case& c : cases)
    {
        s_Recorded.clear();
        // Uses a memory label other than the one in the test above, so an object that ignored its
        // label argument would be noticed.
        Object* object = ProduceObject(TestWidget::kClassID, 12000, kMemDefault, c.mode);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), 12000);
        EXPECT_EQ(object->GetClassID(), TestWidget::kClassID);
        EXPECT_EQ(object->GetMemoryLabel(), kMemDefault);
        EXPECT_EQ(s_Recorded.size(), c.registered ? 1u : 0u) << c.mode;
        // The next round produces an object with the same id 12000, so this one has to leave the
        // id map first.
        DeleteProduced(object);
    }
}

TEST_F(ProduceObjectTest, ClassesThatCannotBeProducedYieldNullAndConsumeNoId)
{
    // Takes one id as a marker. If it is -20, the next one taken must be -22; a single id used up
    // by the 16 failing calls in between would shift that.
    const InstanceID before = TakeNextRuntimeInstanceId();
    // Covers the different reasons for null: 8, 0 and 88 are abstract, 7 has no class,
    // kRefusingClassID is registered but still yields no object, and the last three lie outside
    // the id range.
    const ClassID ids[] = {8, 0, 88, 7, kRefusingClassID, -1, kClassIdCount, 100000};
    for (ClassID id : ids)
    {
        EXPECT_EQ(ProduceObject(id, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << id;
        EXPECT_EQ(ProduceObject(id, 0, kMemBaseObject, kCreateObjectMutexHeld), nullptr) << id;
    }
    EXPECT_EQ(TakeNextRuntimeInstanceId(), before - 2);
    EXPECT_TRUE(s_Recorded.empty());
}

// One counter for each init function, so the test can tell which of the two registrations was kept
// and not merely that one ran.
int s_InitRuns[2];
void InitFirst() { ++s_InitRuns[0]; }
void InitSecond() { ++s_InitRuns[1]; }

TEST(ClassRegistration, DuplicateEntryIsReportedOnceAndTheLaterFunctionsWin)
{
    // Starts before the first registration, so that the test can also show that a first entry logs
    // nothing.
    LogCapture capture;
    AddClassRegistration(kDuplicateRegistrationClassID, nullptr, &InitFirst, nullptr, nullptr);
    EXPECT_EQ(capture.Text(), "");
    AddClassRegistration(kDuplicateRegistrationClassID, nullptr, &InitSecond, nullptr, nullptr);
    const std::string text = capture.Text();
    // The id is spelled out in the text, so this string has to change together with
    // kDuplicateRegistrationClassID.
    const std::string message = "ClassID: 324 is already registered. ClassID's have to be unique";
    ASSERT_NE(text.find(message), std::string::npos) << text;
    // Searches again from one character past the first match; finding nothing there proves that
    // the message was logged once.
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << text;

    // The counters are static and keep their values when the test is repeated in one process, so
    // they are reset before the callbacks run.
    s_InitRuns[0] = s_InitRuns[1] = 0;
    RunClassInitCallbacks();
    // The second registration replaces the first instead of adding to it: only InitSecond runs,
    // and it runs once.
    EXPECT_EQ(s_InitRuns[0], 0);
    EXPECT_EQ(s_InitRuns[1], 1);
    // Free the entry again for any later run of this test.
    AddClassRegistration(kDuplicateRegistrationClassID, nullptr, nullptr, nullptr, nullptr);
}
}
