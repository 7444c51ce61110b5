/*
 * Owns the physics kit's foundation, cooking and one scene as file-wide state, and runs the fixed
 * step that ties that scene to the engine's transforms. InitializeClass builds the kit objects in
 * order of dependence, CleanupClass releases them, and RecreateSceneIfEmpty swaps the scene for a
 * new one once no actors are left. The manager holds the settings, which InitializeAfterLoad and
 * the setters push into the scene and the collision filter reads. Bodies register in lists by
 * hierarchy depth and in an interpolation list. FixedUpdate records start poses, simulates, writes
 * poses back and handles events; InterpolateBodies then places transforms between steps.
 */
#include "Runtime/Dynamics/PhysicsManager.h"


#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKitHost.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <utility>

namespace
{
constexpr ClassID kColliderClassID = 56;
constexpr ClassID kRigidbodyClassID = 54;
constexpr uint32_t kFatalLogMode = 0x8011;
constexpr uint32_t kSettingMetaFlag = 2048;
constexpr uint32_t kVectorNodeMetaFlag = 0x200000;
// A full matrix row: a set bit means that the two layers collide.
constexpr uint32_t kAllLayers = 0xffffffffu;
// The message-interest bit of a game object whose components want velocity changes.
constexpr uint32_t kVelocityChangeInterest = 0x20;

// The kit, created at class set-up; the scene and its default material live with it.
PhysicsKit::Foundation* s_Foundation = nullptr;
PhysicsKit::Physics* s_Physics = nullptr;
PhysicsKit::Cooking* s_Cooking = nullptr;
PhysicsKit::Scene* s_Scene = nullptr;
PhysicsKit::Material* s_DefaultMaterial = nullptr;

void LogFatal(const char* message)
{
    LogMessage(message, 0, "", 0, kFatalLogMode, 0, 0, 0);
}

// Needs s_Physics. Runs at class set-up and again for each replacement scene. Gravity and the
// material values set here are only starting values: UpdateDefaultMaterial and InitializeAfterLoad
// put the manager's own settings over them.
void CreateScene(bool adaptiveForce)
{
    PhysicsKit::SceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = {0.0f, -9.81f, 0.0f};
    desc.filterShader = &PhysicsManager::SimulationFilterShader;
    desc.cpuDispatcher = &GetPhysicsKitHost().dispatcher;
    desc.flags = PhysicsKit::kSceneEnableCCD | (adaptiveForce ? PhysicsKit::kSceneAdaptiveForce : 0u);
    s_Scene = s_Physics->createScene(desc);
    s_Scene->setGravity({0.0f, -9.81f, 0.0f});
    CreateWheelVehicleSet(*s_Scene);
    // The default material must be the kit's first: shapes without a physic material find it as
    // material number 0.
    if (s_DefaultMaterial == nullptr)
    {
        s_DefaultMaterial = s_Physics->createMaterial(1.0f, 1.0f, 0.01f);
    }
    else
    {
        // On a later call the material already exists and shapes may refer to it, so it is reset
        // in place and keeps its address and its number.
        s_DefaultMaterial->setStaticFriction(1.0f);
        s_DefaultMaterial->setDynamicFriction(1.0f);
        s_DefaultMaterial->setRestitution(0.01f);
    }
}

// The wheel vehicle set was made for this scene, so it goes first. The default material is left
// alone and passes to the next scene.
void ReleaseScene()
{
    ReleaseWheelVehicleSet();
    if (s_Scene != nullptr)
        s_Scene->release();
    s_Scene = nullptr;
}

// Releases the kit side of each physic material and appends the engine objects to the list, so
// that the caller can rebuild them with InitializeAfterLoad. CleanupClass drops the list, as
// nothing is rebuilt there.
void ReleaseAllPhysicMaterials(dynamic_array<PhysicMaterial*>& materials)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(PhysicMaterial::kClassID, objects, true);
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        material->ReleaseMaterial();
        materials.push_back(material);
    }
}

// The node must be in the very list whose head and tail are passed; otherwise a node at an end
// would overwrite the ends of another list. Taking B out of A-B-C links A to C; taking out a lone
// node leaves head and tail null.
template <class Node>
void Unlink(Node& node, Node*& head, Node*& tail)
{
    if (node.previous != nullptr)
        node.previous->next = node.next;
    else
        head = node.next;
    if (node.next != nullptr)
        node.next->previous = node.previous;
    else
        tail = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

// The node must be unlinked beforehand, because its old links are overwritten and its former
// neighbours would still point to it.
template <class Node>
void Append(Node& node, Node*& head, Node*& tail)
{
    node.previous = tail;
    node.next = nullptr;
    if (tail != nullptr)
        tail->next = &node;
    else
        head = &node;
    tail = &node;
}

Vector3f ToVector(const PhysicsKit::Vec3& v)
{
    return {v.x, v.y, v.z};
}

Quaternionf ToQuaternion(const PhysicsKit::Quat& q)
{
    return {q.x, q.y, q.z, q.w};
}
} // namespace

// Start-up and shut-down -----------------------------------------------------------------------------

void PhysicsManager::InitializeClass()
{
    // Data saved under the misspelt field name still loads into the bounce threshold.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    PhysicsKitHost& host = GetPhysicsKitHost();
    s_Foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, host.allocator, host.errorStream);
    if (s_Foundation == nullptr)
    {
        // s_Physics stays null from here on. The manager's methods test for that and then keep to
        // their stored settings.
        LogFatal("Couldn't load physics");
        return;
    }
    // Every code but debug and performance warnings.
    s_Foundation->setErrorLevel(uint32_t(-131));
    PhysicsKit::TolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    s_Physics = PhysicsKit::CreatePhysics(PhysicsKit::kVersion, *s_Foundation, scale);
    if (s_Physics == nullptr)
    {
        LogFatal("Couldn't load physics");
        return;
    }
    s_Cooking = PhysicsKit::CreateCooking(PhysicsKit::kVersion, *s_Foundation, PhysicsKit::CookingParams());
    // No manager's setting is consulted at class set-up, so adaptive force starts off.
    // RecreateSceneIfEmpty passes the manager's value when it builds the next scene.
    CreateScene(false);
    GetGlobalCallbacks().sceneObjectsDestroyed.Register(&RecreateSceneIfEmpty);
}

// Releases in the reverse order of creation: what lives in the scene, the scene, the physics
// object, cooking, and last the foundation on which the others were created. Each pointer is
// nulled, so the null tests elsewhere hold after shut-down.
void PhysicsManager::CleanupClass()
{
    GetGlobalCallbacks().sceneObjectsDestroyed.Unregister(&RecreateSceneIfEmpty);
    if (s_Physics != nullptr)
    {
        dynamic_array<PhysicMaterial*> materials(kMemTempAlloc);
        ReleaseAllPhysicMaterials(materials);
        if (s_Scene != nullptr)
            s_Scene->setSimulationEventCallback(nullptr);
        ReleaseScene();
        s_Physics->release();
        s_Physics = nullptr;
        // The material was created by s_Physics and goes with it; a stale pointer here would make
        // CreateScene take the reset branch.
        s_DefaultMaterial = nullptr;
    }
    if (s_Cooking != nullptr)
        s_Cooking->release();
    s_Cooking = nullptr;
    if (s_Foundation != nullptr)
        s_Foundation->release();
    s_Foundation = nullptr;
}

// Called when scene objects have been destroyed. The trigger pairs are cleared in either case, but
// the scene is replaced only if it holds neither dynamic nor static actors; one remaining actor
// keeps it.
void RecreateSceneIfEmpty()
{
    if (s_Physics == nullptr || s_Scene == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ClearTriggerPairs();
    // Blocks until a running step has ended, so that the actors are counted and the scene released
    // at rest.
    s_Scene->fetchResults(true);
    if (s_Scene->getNbActors(PhysicsKit::kSelectRigidDynamic) != 0 || s_Scene->getNbActors(PhysicsKit::kSelectRigidStatic) != 0)
        return;
    dynamic_array<PhysicMaterial*> materials(kMemTempAlloc);
    ReleaseAllPhysicMaterials(materials);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The old scene must not call the manager while it is being torn down. The manager is attached
    // again once the new scene exists.
    s_Scene->setSimulationEventCallback(nullptr);
    ReleaseScene();
    CreateScene(manager != nullptr && manager->GetEnableAdaptiveForce());
    if (manager != nullptr)
        s_Scene->setSimulationEventCallback(manager);
    for (PhysicMaterial* material : materials)
        material->InitializeAfterLoad(0);
    // The new scene has the fixed starting values of CreateScene; this restores the manager's
    // gravity, bounce threshold and default material.
    if (manager != nullptr)
        manager->InitializeAfterLoad(0);
}

// Null before InitializeClass has succeeded and after CleanupClass.
PhysicsKit::Physics* GetPhysics()
{
    return s_Physics;
}

PhysicsKit::Cooking* GetCooking()
{
    return s_Cooking;
}

// Ask again instead of keeping the pointer: RecreateSceneIfEmpty releases the scene and puts
// another in its place.
PhysicsKit::Scene* GetDynamicsScene()
{
    return s_Scene;
}

// Unlike the scene, this pointer stays the same across scene changes until CleanupClass.
PhysicsKit::Material* GetDefaultKitMaterial()
{
    return s_DefaultMaterial;
}

// The manager must exist, as the pointer is dereferenced without a test. Code that may run earlier
// or later uses GetPhysicsManagerPtr.
PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGlobalManager(kManagerPhysicsManager));
}

// The manager ----------------------------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemoryLabel label) : GlobalGameManager(label)
{
    // Done before the test for the kit, so that the layer queries can index every row even when
    // physics failed to load.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    if (s_Physics == nullptr)
        return;
    UpdateDefaultMaterial();
    s_Scene->setSimulationEventCallback(nullptr);
    // The newest manager takes over the scene's events from whichever held them before.
    s_Scene->setSimulationEventCallback(this);
    // Looked up once: SetTransformMessageEnabled walks this list several times per step.
    FindAllDerivedClasses(kColliderClassID, m_ColliderClasses, false);
    m_RigidbodyRegistered = FindClassRecord(kRigidbodyClassID) != nullptr;
}

PhysicsManager::~PhysicsManager()
{
    // A manager destroyed without its clean-up (a prototype, a copy being read) must not stay the
    // scene's callback.
    if (s_Scene != nullptr && s_Scene->getSimulationEventCallback() == this)
        s_Scene->setSimulationEventCallback(nullptr);
}

// Empties the lists by unlinking; the nodes themselves are not freed. Each removal moves the head
// on, which is what ends these loops, so a node in a list must have its linked flag or its depth
// set.
void PhysicsManager::CleanupBeforeDestroy()
{
    while (m_InterpolationHead != nullptr)
        RemoveInterpolation(*m_InterpolationHead);
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        while (m_DepthHeads[depth] != nullptr)
            RemoveRigidbody(*m_DepthHeads[depth]);
    }
    m_DeferredMessages.clear();
    if (s_Scene != nullptr && s_Scene->getSimulationEventCallback() == this)
        s_Scene->setSimulationEventCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

void PhysicsManager::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if (s_Physics == nullptr)
        return;
    s_Scene->setGravity({m_Gravity.x, m_Gravity.y, m_Gravity.z});
    s_Scene->setBounceThresholdVelocity(m_BounceThreshold);
    // The default material is shared by the whole process, so only the registered manager may
    // write its values.
    if (GetPhysicsManagerPtr() == this)
        UpdateDefaultMaterial();
}

// Changes the stored values only. Gravity and bounce threshold reach the scene through
// InitializeAfterLoad.
void PhysicsManager::ResetToDefaults()
{
    if (s_Physics == nullptr)
        return;
    m_Gravity = {0.0f, -9.81f, 0.0f};
    m_BounceThreshold = 2.0f;
    ResetLayerMatrix();
    m_SolverIterationCount = 6;
    ClearTriggerPairs();
}

void PhysicsManager::ResetLayerMatrix()
{
    // Rows that exist keep their bits, missing rows collide with everything, extra rows go: the
    // filter reads rows 0 ... 31 only.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
}

// Serves reading and writing alike. Fields that need checking go through a local copy, which is
// written out as it is or, when reading, taken over under the field's own rule.
template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    StoredVector3f<kVectorNodeMetaFlag> gravity{&m_Gravity};
    transfer.Transfer(gravity, "m_Gravity", kSettingMetaFlag);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kSettingMetaFlag);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kSettingMetaFlag);

    // These three are applied through their rules when read; a converting read that misses a field
    // leaves the value as it is.
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    if constexpr (TransferFunction::IsReading())
    {
        if (s_Physics != nullptr && transfer.DidReadLastField())
            m_SleepThreshold = sleepThreshold;
    }
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastField())
            SetDefaultContactOffset(contactOffset);
    }
    int32_t iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    if constexpr (TransferFunction::IsReading())
    {
        // Clamped to 1 ... 100: a stored 0 becomes 1 and a stored 250 becomes 100.
        if (s_Physics != nullptr && transfer.DidReadLastField())
            m_SolverIterationCount = iterations < 1 ? 1 : (iterations > 100 ? 100 : iterations);
    }

    // Version 1 data has this setting under its older name.
    if (transfer.IsVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTrigger");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    // The data may bring any number of rows, while the filter indexes by layer without looking at
    // the size. With 8 rows read, rows 8 ... 31 are added with all bits set.
    if constexpr (TransferFunction::IsReading())
        ResetLayerMatrix();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(PhysicsManager)

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // An unchanged value returns early, so that setting the same gravity every frame does not keep
    // waking all bodies.
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    m_Gravity = gravity;
    if (s_Scene != nullptr)
        s_Scene->setGravity({gravity.x, gravity.y, gravity.z});
    // Sleeping bodies would otherwise stay at rest as the old gravity left them.
    WakeUpAllBodies();
}

// Without the kit, or with a refused value, the former offset stays. Transfer uses this too, so
// stored data obeys the same rule.
void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (s_Physics == nullptr)
        return;
    // Written so that NaN is refused as well.
    if (!(offset > 0.0f) || !std::isfinite(offset))
    {
        MIREL_LOG_ERROR("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

// The matrix stores "collides", so the answer is the inverted bit. With row 8 = 0xfffffdff, bit 9
// is clear and the pair 8, 9 is ignored. A layer out of range is reported as not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int a, int b) const
{
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
    {
        MIREL_LOG_ERROR("layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    return ((m_LayerCollisionMatrix[size_t(a)] >> b) & 1u) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int a, int b, bool ignore)
{
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
    {
        MIREL_LOG_ERROR("layer numbers must be between 0 and %d", kLayerCount - 1);
        return;
    }
    // Both rows are written because the filter looks only at the row of the first shape, and
    // either shape may come first. Ignoring 3 and 5 clears bit 5 of row 3 and bit 3 of row 5; for
    // a == b the same bit is written twice.
    for (const auto& [row, column] : {std::pair{a, b}, std::pair{b, a}})
    {
        const uint32_t bit = 1u << column;
        m_LayerCollisionMatrix[size_t(row)] = ignore ? (m_LayerCollisionMatrix[size_t(row)] & ~bit)
                                                     : (m_LayerCollisionMatrix[size_t(row)] | bit);
    }
}

// Looks at both directions, since a matrix read from data need not be symmetric: one set bit on
// either side counts as a meeting. The layer's own bit counts too, and a number out of range gives
// false.
bool PhysicsManager::LayerMeetsNoLayer(int layer) const
{
    if (layer < 0 || layer >= kLayerCount)
        return false;
    for (int other = 0; other < kLayerCount; ++other)
    {
        if (((m_LayerCollisionMatrix[size_t(layer)] >> other) & 1u) != 0 ||
            ((m_LayerCollisionMatrix[size_t(other)] >> layer) & 1u) != 0)
            return false;
    }
    return true;
}

// Only the first collider is asked, so the result relies on IsIgnoring answering alike for both
// orders of a pair.
bool PhysicsManager::GetIgnoreCollision(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b) const
{
    // Words 1 and 3 hold a collider's address; shapes of other owners carry none.
    const Collider* first = Collider::FromFilterData(a);
    const Collider* second = Collider::FromFilterData(b);
    return first != nullptr && second != nullptr && first->IsIgnoring(second);
}

// Decides for a pair of shapes whether it is dropped and, if not, what the kit does with it. The
// tests that suppress come first; pairFlags is filled only for pairs that survive them. Being
// static, it finds the settings through the global manager.
PhysicsKit::FilterFlag PhysicsManager::SimulationFilterShader(PhysicsKit::FilterObjectAttributes attributes0,
                                                              PhysicsKit::FilterData data0,
                                                              PhysicsKit::FilterObjectAttributes attributes1,
                                                              PhysicsKit::FilterData data1, uint32_t& pairFlags,
                                                              const void*, uint32_t)
{
    // Runs inside the step on a job worker: it reads the settings, which the main thread leaves
    // alone until the step is fetched, and never logs.
    if (((data0.word2 | data1.word2) & 16u) != 0)
        return PhysicsKit::kFilterSuppress;
    // Without a manager there is no matrix and no ignore list, so the pair goes on to the flags.
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        const uint32_t layer0 = data0.word0 & 0xffu;
        const uint32_t layer1 = data1.word0 & 0xffu;
        // A layer outside the matrix collides, as the layer query answers for it.
        if (layer0 < uint32_t(kLayerCount) && layer1 < uint32_t(kLayerCount) &&
            ((manager->m_LayerCollisionMatrix[layer0] >> layer1) & 1u) == 0)
            return PhysicsKit::kFilterSuppress;
        if (manager->GetIgnoreCollision(data0, data1))
            return PhysicsKit::kFilterSuppress;
    }
    // The low 8 bits of word 0 are the layer, the 16 above them are pair flags that the shape asks
    // for; a request by either shape is enough. Words 0x0408 and 0x0109 are layers 8 and 9 and
    // together ask for flags 0x05.
    pairFlags = ((data0.word0 | data1.word0) >> 8) & 0xffffu;
    // A pair with a trigger reports touches and gets no contact response from this branch; other
    // pairs are solved as ordinary contacts.
    if (((attributes0 | attributes1) & PhysicsKit::kFilterObjectTrigger) != 0)
        pairFlags |= PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchLost;
    else
        pairFlags |= PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectDiscreteContact;
    const uint32_t w0 = data0.word2;
    const uint32_t w1 = data1.word2;
    // Continuous detection is added when a bit of one word meets the bit two places higher in the
    // other. Words 1 and 4 match, as 4 >> 2 is 1, in either order; 1 and 1 do not. The mask leaves
    // out bits 2 and 3, where bits 4 and 5 of the other word would land after the shift.
    if ((((w0 & (w1 >> 2)) | (w1 & (w0 >> 2))) & 0x3FF3u) != 0)
        pairFlags |= PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectCCDContact;
    return PhysicsKit::kFilterDefault;
}

// Writes into the one shared kit material rather than replacing it, so shapes that use it need no
// update. The class is checked before the cast, since the stored reference may lead to an object
// of another type.
void PhysicsManager::UpdateDefaultMaterial()
{
    Object* object = DereferenceInstanceID(m_DefaultMaterial.GetInstanceID());
    m_CachedDefaultMaterial =
        object != nullptr && object->GetClassID() == PhysicMaterial::kClassID ? static_cast<PhysicMaterial*>(object) : nullptr;
    if (s_DefaultMaterial == nullptr)
        return;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->ApplyTo(*s_DefaultMaterial);
        return;
    }
    // No usable material is set: fall back to friction 0.6 and no bounce.
    s_DefaultMaterial->setDynamicFriction(0.6f);
    s_DefaultMaterial->setStaticFriction(0.6f);
    s_DefaultMaterial->setRestitution(0.0f);
}

// Switches the transform message for whole collider classes, not single objects, so a caller that
// turns it off must turn it on again before other code moves transforms.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    if (MessageRegistry* messages = GetMessageHandler())
    {
        for (ClassID classID : m_ColliderClasses)
            messages->SetMessageEnabled(classID, kOnTransformChanged.messageIndex, enabled);
    }
    m_TransformMessageEnabled = enabled;
}

// Files the body under its hierarchy depth. WriteBackPoses walks the lists from depth 0 upwards,
// so a parent is placed before its children; placed later, it would carry along children that were
// already in position. Depths outside the lists are clamped to the first or last one, where order
// is merely that of insertion.
void PhysicsManager::SetRigidbodyDepth(PhysicsBodyNode& node, int depth)
{
    if (depth > 62)
        MIREL_LOG_ERROR("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    if (depth < 0)
        depth = 0;
    if (depth > kDepthListCount - 1)
        depth = kDepthListCount - 1;
    // Must come before node.depth changes, because that field tells which list the node is in now.
    // It also makes a repeated call legal: the node moves to the tail.
    RemoveRigidbody(node);
    Append(node, m_DepthHeads[depth], m_DepthTails[depth]);
    node.depth = depth;
}

void PhysicsManager::RemoveRigidbody(PhysicsBodyNode& node)
{
    // A depth of -1 marks a node that is in no list, so removing twice does nothing.
    if (node.depth < 0)
        return;
    Unlink(node, m_DepthHeads[node.depth], m_DepthTails[node.depth]);
    node.depth = -1;
}

void PhysicsManager::AddInterpolation(InterpolationRecord& record)
{
    RemoveInterpolation(record);
    Append(record, m_InterpolationHead, m_InterpolationTail);
    record.linked = true;
    // No start pose has been recorded yet. InterpolateBodies passes over the record until the next
    // FixedUpdate fills it, instead of blending from an old position.
    record.skip = true;
}

void PhysicsManager::RemoveInterpolation(InterpolationRecord& record)
{
    // The flag is needed because the links cannot tell: a lone node in the list has null
    // neighbours just like one outside it.
    if (!record.linked)
        return;
    Unlink(record, m_InterpolationHead, m_InterpolationTail);
    record.linked = false;
}

void PhysicsManager::WakeUpAllBodies()
{
    for (PhysicsBodyNode* head : m_DepthHeads)
    {
        for (PhysicsBodyNode* node = head; node != nullptr; node = node->next)
        {
            if (PhysicsKit::RigidDynamic* actor = node->body->GetActor())
            {
                // Only actors that are in a scene and not kinematic are woken.
                if (actor->getScene() != nullptr && (actor->getRigidBodyFlags() & PhysicsKit::kBodyKinematic) == 0)
                    actor->wakeUp();
            }
        }
    }
}

// Keeps at most one message per object: a newer one replaces the older and goes to the end. The
// object is kept by id, not by pointer, so it may be destroyed before the flush.
void PhysicsManager::QueueDeferredMessage(const char* message, const Object& object)
{
    const InstanceID id = object.GetInstanceID();
    for (size_t i = 0; i < m_DeferredMessages.size(); ++i)
    {
        if (m_DeferredMessages[i].object == id)
        {
            m_DeferredMessages.erase(m_DeferredMessages.begin() + i);
            break;
        }
    }
    m_DeferredMessages.push_back({core::string(message), id});
}

void PhysicsManager::RemoveDeferredMessage(const Object& object)
{
    const InstanceID id = object.GetInstanceID();
    for (size_t i = 0; i < m_DeferredMessages.size(); ++i)
    {
        if (m_DeferredMessages[i].object == id)
        {
            m_DeferredMessages.erase(m_DeferredMessages.begin() + i);
            // One entry per object is the rule of QueueDeferredMessage, so the search can end
            // here.
            return;
        }
    }
}

void PhysicsManager::FlushDeferredMessages()
{
    // Puts the separator only between two non-empty parts, so a missing path leaves no stray
    // comma.
    auto join = [](core::string& text, const char* separator, const core::string& more) {
        if (!text.empty() && !more.empty())
            text += separator;
        text += more;
    };
    for (const DeferredMessage& entry : m_DeferredMessages)
    {
        // Null if the object is gone by now. The message is still logged with the id, just without
        // a description.
        Object* object = FindObjectInInstanceIDMap(entry.object);
        core::string description = object != nullptr ? GetSceneHierarchyPathText(object) : core::string();
        // A mesh collider's errors name its mesh too; assets have no paths at run time.
        if (object != nullptr && IsDerivedFrom(*object, MeshCollider::kClassID))
        {
            if (const Mesh* mesh = static_cast<MeshCollider*>(object)->GetSharedMesh())
            {
                // For a collider at Root/Wall with the mesh Rock, the description becomes:
                // Root/Wall, Mesh asset path "" Mesh name "Rock".
                join(description, ", ", core::string("Mesh asset path \"\""));
                core::string name = "Mesh name \"";
                name += mesh->GetName();
                name += "\"";
                join(description, " ", name);
            }
        }
        core::string text = entry.message;
        if (!text.empty() && !description.empty())
            text += " ";
        text += description;
        LogMessage(text.c_str(), 0, "", 0, kLogError, entry.object, 0, 0);
    }
    m_DeferredMessages.clear();
}

// The step ---------------------------------------------------------------------------------------------

void PhysicsManager::ResetInterpolatedPoses()
{
    // Takes the transforms from the in-between poses of InterpolateBodies back to the actors' own
    // poses, without notifying, since nothing moved in the simulation. Sleeping bodies are passed
    // over here as they are there.
    for (InterpolationRecord* record = m_InterpolationHead; record != nullptr; record = record->next)
    {
        PhysicsKit::RigidDynamic* actor = record->body->GetActor();
        Transform* transform = record->body->GetBodyTransform();
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const PhysicsKit::Transform pose = actor->getGlobalPose();
        transform->SetPositionAndRotationNoNotify(ToVector(pose.p), ToQuaternion(pose.q));
    }
}

void PhysicsManager::FixedUpdate()
{
    FixedUpdate(GetTimeManager() != nullptr ? GetTimeManager()->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep);
}

void PhysicsManager::FixedUpdate(float fixedDeltaTime)
{
    // Comes before the test for the kit, so queued errors are reported even when physics is not
    // available.
    FlushDeferredMessages();
    if (s_Physics == nullptr)
        return;
    for (InterpolationRecord* record = m_InterpolationHead; record != nullptr; record = record->next)
    {
        // Cleared for every record, extrapolated ones too: from this step on they may be drawn.
        record->skip = false;
        if (record->body->GetInterpolation() != kInterpolateInterpolate)
            continue;
        if (PhysicsKit::RigidDynamic* actor = record->body->GetActor())
        {
            // Must be read before the simulation: this is the pose at the start of the step, from
            // which InterpolateBodies blends to the pose at its end.
            const PhysicsKit::Transform pose = actor->getGlobalPose();
            record->position = ToVector(pose.p);
            record->rotation = ToQuaternion(pose.q);
        }
    }
    UpdateWheelVehicles(fixedDeltaTime);
    SimulateAndFetch(*s_Scene, fixedDeltaTime, GetPhysicsKitHost().completionTasks[0]);
    // The poses about to be written come from the kit itself, so the colliders need not be told to
    // pass them back.
    SetTransformMessageEnabled(false);
    WriteBackPoses();
    SetTransformMessageEnabled(true);
    // Runs after the write-back and with the message on again, so the events are handled against
    // the transforms of this step.
    ProcessEvents();
    EraseRemovedTriggerPairs();
}

void PhysicsManager::WriteBackPoses()
{
    for (PhysicsBodyNode* head : m_DepthHeads)
    {
        for (PhysicsBodyNode* node = head; node != nullptr; node = node->next)
        {
            IPhysicsBody& body = *node->body;
            PhysicsKit::RigidDynamic* actor = body.GetActor();
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Comes before the pose is read below, so that the transform receives what the
            // constraints left.
            if (body.GetConstraints() != 0)
                body.EnforceConstraints();
            // The transform of such a body is not overwritten with the simulated pose.
            if (body.IsPoseDrivenByKinematicTarget())
                continue;
            Transform* transform = body.GetBodyTransform();
            if (transform == nullptr)
                continue;
            const PhysicsKit::Transform pose = actor->getGlobalPose();
            transform->SetPositionAndRotation(ToVector(pose.p), ToQuaternion(pose.q));
            GameObject* gameObject = body.GetBodyGameObject();
            // The interest bit spares the velocity query and the message for objects where no
            // component listens.
            if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kVelocityChangeInterest) != 0)
            {
                Vector3f velocity = ToVector(actor->getLinearVelocity());
                // The payload points to a local variable, so a receiver must copy the velocity if
                // it needs it after the call.
                MessagePayload payload = MessagePayload::Pointer(kMessageParamVelocityChange, &velocity);
                gameObject->SendMessage(kOnDidVelocityChange, payload);
            }
        }
    }
}

void PhysicsManager::InterpolateBodies()
{
    if (!m_RigidbodyRegistered || m_InterpolationHead == nullptr)
        return;
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    // The early returns stand above this line, so the messages are always switched on again at the
    // end.
    SetTransformMessageEnabled(false);
    MessageRegistry* messages = GetMessageHandler();
    // The poses written below are not those of the actors, unlike in WriteBackPoses. So the
    // rigidbodies are kept from hearing of them as well as the colliders.
    if (messages != nullptr)
        messages->SetMessageEnabled(kRigidbodyClassID, kOnTransformChanged.messageIndex, false);
    const float diff = float(time->GetDynamicTime().time) - float(time->GetFixedTime().time);
    // The share of a step that has passed since the last one. At time 1.015 with the last step at
    // 1.0 and a step of 0.02, diff is 0.015 and t is 0.75. Only t is clamped; extrapolation works
    // with diff itself.
    float t = diff / time->GetFixedDeltaTime();
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (InterpolationRecord* record = m_InterpolationHead; record != nullptr; record = record->next)
    {
        IPhysicsBody& body = *record->body;
        PhysicsKit::RigidDynamic* actor = body.GetActor();
        Transform* transform = body.GetBodyTransform();
        if (record->skip || actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const PhysicsKit::Transform pose = actor->getGlobalPose();
        const Vector3f current = ToVector(pose.p);
        const Quaternionf currentRotation = ToQuaternion(pose.q);
        Vector3f position;
        Quaternionf rotation;
        switch (body.GetInterpolation())
        {
        case kInterpolateExtrapolate:
        {
            // Carries the end pose on at the current velocity for the time since the step.
            position = current + ToVector(actor->getLinearVelocity()) * diff;
            const Vector3f omega = ToVector(actor->getAngularVelocity());
            const float speed = Magnitude(omega);
            Quaternionf delta;
            // Guards the division by speed; a body that hardly turns keeps the default rotation in
            // delta.
            if (speed > 0.00001f)
            {
                // Builds the rotation about the axis of omega by the angle speed * diff; a
                // quaternion holds half the angle. For omega (0, 2, 0) and diff 0.5, half is 0.5
                // and delta is about (0, 0.479, 0, 0.878).
                const float half = speed * diff * 0.5f;
                const float s = std::sin(half) / speed;
                delta = Quaternionf(omega.x * s, omega.y * s, omega.z * s, std::cos(half));
                const float norm = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z + delta.w * delta.w);
                delta = norm < 0.00001f ? Quaternionf() : Quaternionf(delta.x / norm, delta.y / norm, delta.z / norm, delta.w / norm);
            }
            // Delta stands on the left because angular velocity is given in world space.
            rotation = delta * currentRotation;
            break;
        }
        case kInterpolateInterpolate:
            // With t = 0.75, a start at x = 2 and an end at x = 4 give 3.5. The drawn pose thus
            // trails the simulated one by up to a step, but never runs past it.
            position = current * t + record->position * (1.0f - t);
            rotation = Slerp(record->rotation, currentRotation, t);
            break;
        default:
            // Goes on with the next record, so a body in another mode keeps its transform.
            continue;
        }
        transform->SetPositionAndRotation(position, rotation);
    }
    SetTransformMessageEnabled(true);
    if (messages != nullptr)
        messages->SetMessageEnabled(kRigidbodyClassID, kOnTransformChanged.messageIndex, true);
}
