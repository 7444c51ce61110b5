/*
 * Sets up the engine's class and message tables once for the test program and gives each test a
 * fixture that owns the objects it makes. A probe component is registered like an engine class,
 * and its handlers append the name of each mesh message to a list. The fixture empties the physics
 * slot on construction, destroys its objects in reverse order, and only then puts the module back.
 */
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <algorithm>

template <class TransferFunction>
void MeshUserProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshUserProbe)

namespace
{
Object* ProduceProbe(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(MeshUserProbe, label, label);
}

void RegisterProbeClass()
{
    AddClassRecord(MeshUserProbe::kClassID, Component::kClassID, "MeshUserProbe", int32_t(sizeof(MeshUserProbe)),
                   &ProduceProbe, false);
}

// The cast holds because this handler is registered for the probe's class alone.
void Record(Object& receiver, int32_t messageIndex, MessagePayload& payload)
{
    auto& probe = static_cast<MeshUserProbe&>(receiver);
    EXPECT_EQ(payload.parameterClassId, Mesh::kClassID);
    probe.messages.push_back(GetMessageHandler()->GetMessageName(messageIndex));
}

class MeshEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: the probe is added before the registry is initialized, and handlers
        // are registered before the message tables are built from them.
        RegisterAllClasses();
        AddClassRegistration(MeshUserProbe::kClassID, &RegisterProbeClass, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        for (const MessageDescriptor* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
            RegisterClassMessageHandler(MeshUserProbe::kClassID, *message, &Record, 0);
        // The classes' own handlers (the mesh renderer's) go in before the tables are built.
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};

// Registered during static initialization, before the tests run; the test framework takes
// ownership of the object.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MeshEnvironment);
} // namespace

MeshTest::MeshTest() : m_PublishedPhysics(GetPhysicsModule())
{
    SetPhysicsModule(nullptr);
}

MeshTest::~MeshTest()
{
    // Later objects may refer to earlier ones, so they go first. The slot is still empty at this
    // point unless a test left a module in it.
    std::reverse(m_Objects.begin(), m_Objects.end());
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    SetPhysicsModule(m_PublishedPhysics);
}

Mesh& MeshTest::MakeMesh()
{
    Object* mesh = ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(mesh);
    return static_cast<Mesh&>(*mesh);
}

Object& MeshTest::MakeObject(ClassID classID)
{
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(object);
    return *object;
}

MeshUserProbe& MeshTest::MakeProbe()
{
    Object* probe = ProduceObject(MeshUserProbe::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(probe);
    return static_cast<MeshUserProbe&>(*probe);
}

void MeshTest::Destroy(Object& object)
{
    // The entry is removed first so that the destructor does not destroy the object again. An
    // object that the fixture did not make is simply not found and is destroyed all the same.
    const auto found = std::find(m_Objects.begin(), m_Objects.end(), &object);
    if (found != m_Objects.end())
        m_Objects.erase(found);
    DestroySingleObject(&object);
}

Mesh& MeshTest::MakeQuad()
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles, 6, 0));
    return mesh;
}
