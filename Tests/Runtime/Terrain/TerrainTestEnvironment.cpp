/*
 * Gives the terrain tests a running class registry and message system, plus scoped helpers that
 * observe or replace global state. A global test environment registers the listener class and its
 * message handler before the tests run; each terrain-changed message then lands in a shared
 * delivery list and goes on to an optional action. The log and physics helpers swap a global hook
 * or module in their constructor and put the former one back in their destructor, so overlapping
 * scopes have to end in reverse order. Prefab builders keep what they create until their own
 * destructor.
 */
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

template <class TransferFunction>
void TerrainListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TerrainListener)

std::vector<TerrainDelivery>& TerrainDeliveries()
{
    // Lives until the process ends, so deliveries from one test remain for the next unless a
    // caller clears them.
    static std::vector<TerrainDelivery> deliveries;
    return deliveries;
}

std::function<void(const TerrainDelivery&)>& OnTerrainDelivery()
{
    static std::function<void(const TerrainDelivery&)> action;
    return action;
}

namespace
{
Object* ProduceTerrainListener(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TerrainListener, label, label);
}

void RegisterTerrainListenerClass()
{
    AddClassRecord(TerrainListener::kClassID, Component::kClassID, "TerrainListener",
                   int32_t(sizeof(TerrainListener)), &ProduceTerrainListener, false);
}

// The cast relies on this handler being registered for TerrainListener's class ID, and reading
// intValue on the kMessageParamInt given there.
void RecordTerrainChanged(Object& receiver, int32_t, MessagePayload& data)
{
    const auto& listener = static_cast<const TerrainListener&>(receiver);
    const TerrainDelivery delivery{listener.GetGameObjectPtr()->GetInstanceID(), data.value.intValue};
    TerrainDeliveries().push_back(delivery);
    // Runs after the delivery is stored, so the action already finds it in the list. It gets the
    // local copy, which stays valid even if the action clears or grows that list.
    if (OnTerrainDelivery())
        OnTerrainDelivery()(delivery);
}

std::vector<TerrainLogEntries::Entry> s_Entries;
LogEntryHook s_PreviousEntryHook = nullptr;
LogPrintHook s_PreviousPrintHook = nullptr;

void RecordLogEntry(const char* message, std::string&, std::string&, int, std::string&, int*, uint32_t,
                    int instanceID)
{
    s_Entries.push_back({message, instanceID});
}

int SwallowPrint(int, const char*, va_list)
{
    return 0;
}

class TerrainEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        // Has to come before InitializeClassRegistry, and the handler below before BuildTables, so
        // that both the class and its message are known when the tables are built.
        AddClassRegistration(TerrainListener::kClassID, &RegisterTerrainListenerClass, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RegisterClassMessageHandler(TerrainListener::kClassID, kOnTerrainChanged, &RecordTerrainChanged,
                                    kMessageParamInt);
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

// Registered during static initialization, so linking this file in is enough; googletest owns and
// deletes the environment.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new TerrainEnvironment);
} // namespace

// Entries and saved hooks are file-level statics, so one instance at a time: a new one starts by
// emptying the entries.
TerrainLogEntries::TerrainLogEntries()
{
    s_Entries.clear();
    s_PreviousEntryHook = SetLogEntryHook(&RecordLogEntry);
    s_PreviousPrintHook = SetLogPrintHook(&SwallowPrint);
}

TerrainLogEntries::~TerrainLogEntries()
{
    SetLogEntryHook(s_PreviousEntryHook);
    SetLogPrintHook(s_PreviousPrintHook);
}

const std::vector<TerrainLogEntries::Entry>& TerrainLogEntries::Entries() const
{
    return s_Entries;
}

CountingHeightFieldPhysics::CountingHeightFieldPhysics() : m_Module(GetPhysicsModule())
{
    SetPhysicsModule(this);
}

CountingHeightFieldPhysics::~CountingHeightFieldPhysics()
{
    SetPhysicsModule(m_Module);
}

// Counts just the calls that are forwarded: a null height field, or having no wrapped module,
// leaves the counter unchanged.
void CountingHeightFieldPhysics::ReleaseHeightField(void* heightField)
{
    if (heightField == nullptr || m_Module == nullptr)
        return;
    ++released;
    m_Module->ReleaseHeightField(heightField);
}

void* CountingHeightFieldPhysics::CreateHeightField(const void* description)
{
    if (m_Module == nullptr)
        return nullptr;
    // Counted before forwarding, so a creation for which the wrapped module returns null is
    // included.
    ++created;
    return m_Module->CreateHeightField(description);
}

NoPhysicsModule::NoPhysicsModule() : m_Module(GetPhysicsModule())
{
    SetPhysicsModule(nullptr);
}

NoPhysicsModule::~NoPhysicsModule()
{
    SetPhysicsModule(m_Module);
}

// Objects go before assets, because their mesh filters and renderers refer to the meshes and
// materials by instance ID.
TreePrefabs::~TreePrefabs()
{
    for (GameObject* object : m_Objects)
        DestroyObjectHighLevel(object);
    for (Object* object : m_Assets)
        DestroySingleObject(object);
}

GameObject& TreePrefabs::MakeBare(const char* name)
{
    GameObject& prefab = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(&prefab);
    return prefab;
}

GameObject& TreePrefabs::Make(const char* name, const Vector3f& centre, const Vector3f& extents,
                              const std::vector<float>& cutoffs)
{
    GameObject& prefab = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_Objects.push_back(&prefab);
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(4);
    m_Assets.push_back(mesh);
    // Two opposite corners make the recalculated bounds equal the requested box; the centre only
    // completes the triangle. Centre (0, 2, 0) with extents (1, 2, 1) gives (-1, 0, -1) and (1, 4,
    // 1).
    const Vector3f corners[3] = {centre - extents, centre + extents, centre};
    mesh->SetVertices(corners, 3);
    const int32_t triangle[3] = {0, 1, 2};
    mesh->SetTrianglesFromScript(triangle, 3, 0);
    mesh->RecalculateBounds();
    prefab.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    auto* renderer = prefab.QueryComponent<Renderer>();
    renderer->SetMaterialCount(int32_t(cutoffs.size()));
    for (size_t i = 0; i < cutoffs.size(); ++i)
    {
        Mirel::Material* material = Mirel::Material::Create();
        m_Assets.push_back(material);
        // A negative cutoff means the material keeps its own _Cutoff state: {0.5, -1} makes two
        // materials and sets the property on the first.
        if (cutoffs[i] >= 0.0f)
            material->SetFloat(FastPropertyName("_Cutoff").index, cutoffs[i]);
        renderer->SetMaterialAt(PPtr<Mirel::Material>(material->GetInstanceID()), int32_t(i));
    }
    return prefab;
}
