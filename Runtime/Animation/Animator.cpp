#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/Messages/AnimatorMoveData.h"
#include "Runtime/Animation/AnimatorObjectBindings.h"
#include "Runtime/Animation/Avatars/Avatar.h"
#include "Runtime/Animation/Avatars/AvatarRootSearch.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Runtime/Veltrin/Human/HumanBindingSlots.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr ClassID kRendererClass = 25;
constexpr ClassID kRectTransformClass = 224;

// Sets an active-pass flag for the lifetime of a delivery.
class ActivePassGuard
{
public:
    ActivePassGuard(int32_t& passes, int32_t flag) : m_Passes(passes), m_Flag(flag) { m_Passes |= m_Flag; }
    ~ActivePassGuard() { m_Passes &= ~m_Flag; }
    ActivePassGuard(const ActivePassGuard&) = delete;
    ActivePassGuard& operator=(const ActivePassGuard&) = delete;

private:
    int32_t& m_Passes;
    int32_t m_Flag;
};

veltrin::float4 ToFloat4(const Vector3f& v)
{
    return veltrin::float4(v.x, v.y, v.z, 0.0f);
}

veltrin::float4 ToFloat4(const Quaternionf& q)
{
    return veltrin::float4(q.x, q.y, q.z, q.w);
}

Vector3f ToVector3(const veltrin::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf NormalizedRotation(const veltrin::float4& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

bool IsRectTransform(const Transform* transform)
{
    return transform != nullptr && IsDerivedFrom(*transform, kRectTransformClass);
}
} // namespace

Animator::Animator(MemoryLabel label)
    : DirectorPlayer(label), m_AvatarLink(*this), m_Dependencies(*this), m_AvatarPlayback(label)
{
}

Animator::~Animator()
{
    ReleaseAvatarBindings();
    ClearControllerBindings();
}

// --- class set-up ---

namespace
{
void OnModified(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<Animator&>(receiver).ClearBindings();
}

void OnDidAddComponent(Object& receiver, int32_t, MessagePayload& data)
{
    Object* added = static_cast<Object*>(data.value.pointer);
    if (added != nullptr && IsDerivedFrom(*added, kRendererClass))
        static_cast<Animator&>(receiver).RefreshRenderers();
}

void OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    Animator& animator = static_cast<Animator&>(receiver);
    Animator::AvatarBindings& bindings = animator.GetAvatarBindings();
    if (!bindings.initialized || bindings.memory == nullptr)
        return;
    Transform* transform = animator.GetGameObjectPtr() != nullptr ? animator.GetGameObjectPtr()->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    const uint32_t flags = uint32_t(data.value.intValue);
    veltrin::xform& x = bindings.memory->m_AvatarX;
    if ((flags & 1u) != 0)
        x.t = ToFloat4(transform->GetPosition());
    if ((flags & 2u) != 0)
        x.q = ToFloat4(transform->GetRotation());
    if ((flags & 8u) != 0)
    {
        const Vector3f s = transform->GetLossyScale();
        x.s = veltrin::float4(s.x, s.y, s.z, 1.0f);
    }
}
} // namespace

void Animator::InitializeClass()
{
    if (GetMessageHandler() != nullptr)
        RegisterMessageHandlers();
    veltrin::animation::RegisterControllerConstantRenames();
    veltrin::animation::RegisterAvatarConstantRenames();
    veltrin::human::BuildBindingSlotTable();
}

void Animator::RegisterMessageHandlers()
{
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnDidModifyAnimatorController, &OnModified, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMotion, &OnModified, 0);
    RegisterClassMessageHandler(kClassID, kOnDidDeleteMotion, &OnModified, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyAvatar, &OnModified, 0);
    RegisterClassMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, 2);
}

void Animator::CleanupClass() {}

// --- stored form ---

template <class TransferFunction>
void TransferAnimatorFields(Animator& animator, TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(animator.m_Avatar, "m_Avatar");
    transfer.Transfer(animator.m_Controller, "m_Controller");
    transfer.Transfer(animator.m_CullingMode, "m_CullingMode");
    transfer.Transfer(animator.m_UpdateMode, "m_UpdateMode");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            animator.m_UpdateMode = animatePhysics ? Animator::kUpdateAnimatePhysics : Animator::kUpdateNormal;
        }
    }
    transfer.Transfer(animator.m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(animator.m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(animator.m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(animator.m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", 0x800000);
    transfer.Align();
}

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnimatorFields(*this, transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Animator)

void Animator::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

// --- settings ---

Avatar* Animator::GetAvatar() const
{
    Object* object = DereferenceInstanceID(m_Avatar.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Avatar::kClassID) ? static_cast<Avatar*>(object) : nullptr;
}

void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar.SetInstanceID(avatar != nullptr ? avatar->GetInstanceID() : 0);
    ClearBindings();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    Object* object = DereferenceInstanceID(m_Controller.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, RuntimeAnimatorController::kClassID)
               ? static_cast<RuntimeAnimatorController*>(object)
               : nullptr;
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    m_Controller.SetInstanceID(controller != nullptr ? controller->GetInstanceID() : 0);
    // A new controller replaces the playable made for the old one.
    if (m_CurrentPlayable != nullptr && m_CurrentPlayable == m_ControllerPlayable)
        m_CurrentPlayable = nullptr;
    ClearBindings();
    if (m_ControllerPlayable != nullptr)
        DestroyOwnedControllerPlayable();
    Prepare();
}

const dynamic_array<int32_t>* Animator::GetBehaviours() const
{
    if (GetRuntimeAnimatorController() == nullptr || m_ControllerPlayable == nullptr)
        return nullptr;
    return &m_ControllerPlayable->GetBehaviourInstances();
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    RefreshRenderers();
}

bool Animator::IsHuman() const
{
    const veltrin::AvatarConstant* constant = m_AvatarBindings.constant;
    return constant != nullptr && veltrin::AvatarHasHuman(*constant);
}

// --- lifecycle ---

void Animator::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    m_CurrentPlayable = nullptr;
    Prepare();
    RefreshRenderers();
}

void Animator::CleanupBeforeDestroy()
{
    ClearRenderers();
    m_AvatarLink.Clear();
    m_Dependencies.Clear();
    ClearBindings();
    DestroyOwnedControllerPlayable();
    Super::CleanupBeforeDestroy();
}

void Animator::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    m_AnimatedRenderers.clear();
    ClearBindings();
    ClearRenderers();
}

void Animator::RegisterWithManager()
{
    if (IsAddedToManager() && m_ControllerPlayable != nullptr)
        Play(m_ControllerPlayable, nullptr);
    if (m_CurrentPlayable != nullptr)
        VisitControllerPlayables(m_CurrentPlayable, m_EvaluationConstant);
}

void Animator::UnregisterFromManager()
{
    if (!IsAddedToManager())
        Stop();
}

void Animator::GetStageCallbacks(std::vector<DirectorStageCallbackRequest>& list)
{
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    list.push_back({&Animator::EvaluateStageCallback, physics ? kStageFixedAfterScripts : kStageBeforeAnimation});
    list.push_back({&Animator::WriteStageCallback, physics ? kStageFixedAfterPhysics : kStageAfterAnimation});
}

int32_t Animator::GetDefaultTimeUpdateMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? kTimeUpdateUnscaled : kTimeUpdateScaled;
}

void Animator::ApplyUpdateStage()
{
    PlayerGraph* graph = GetPlayerGraph();
    if (graph != nullptr && !graph->registered)
        graph->updateStage = m_UpdateMode == kUpdateAnimatePhysics ? kStageFixedAfterScripts : kStageBeforeAnimation;
}

void Animator::Play(Playable* root, void* playerData, int32_t outputIndex)
{
    DirectorPlayer::Play(root, playerData, outputIndex);
    if (AnimationPlayable* playable = dynamic_cast<AnimationPlayable*>(root))
        SetPlayable(playable);
}

void Animator::OnManagerShutdown()
{
    ClearBindings();
    m_CurrentPlayable = nullptr;
}

void Animator::OnGraphChanged(PlayableFrameData&, Playable*, int32_t)
{
    if ((m_ControllerPlayable == nullptr || m_ControllerPlayable->GetController() != nullptr) && m_CurrentPlayable != nullptr)
    {
        if (m_CurrentPlayable->NeedsRebind())
        {
            WriteDefaultValues();
            ClearControllerBindings();
            ClearPlayables();
            SetupControllerBindings();
            CreateControllerPlayable();
        }
        else if (!m_AvatarBindings.initialized || m_ControllerBindings.generic == nullptr)
        {
            WriteDefaultValues();
            Prepare();
        }
    }
    if (m_CurrentPlayable != nullptr)
        VisitControllerPlayables(m_CurrentPlayable, m_EvaluationConstant);
}

// --- binding ---

Transform* Animator::GetAvatarRoot() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* own = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (own == nullptr)
        return nullptr;
    const Avatar* avatar = GetAvatar();
    const veltrin::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_AvatarSkeleton->m_Count == 0)
        return own;
    Transform* found = animation::FindAvatarRoot(*constant->m_AvatarSkeleton, constant->m_AvatarSkeleton->m_ID.Get(), *own,
                                                 m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

void Animator::Prepare()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearBindings();
    if (Avatar* avatar = GetAvatar())
    {
        m_AvatarLink.Clear();
        avatar->LinkUser(m_AvatarLink);
    }
    SetupAvatarBindings();
    SetupControllerBindings();
    CreateControllerPlayable();
}

void Animator::SetupAvatarBindings()
{
    AvatarBindings& b = m_AvatarBindings;
    const Avatar* avatar = GetAvatar();
    b.constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (b.constant == nullptr)
    {
        b.constant = veltrin::animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, veltrin::xform(),
                                                              b.allocator);
        b.ownsConstant = b.constant != nullptr;
        if (b.constant == nullptr)
            return;
    }
    b.memory = veltrin::CreateAvatarMemory(*b.constant, b.allocator);
    b.input = veltrin::CreateAvatarInput(*b.constant, b.allocator);
    b.workspace = veltrin::CreateAvatarWorkspace(*b.constant, b.allocator);
    b.output = veltrin::CreateAvatarOutput(*b.constant, m_HasTransformHierarchy, m_ApplyRootMotion, b.allocator);
    Transform* root = GetAvatarRoot();
    if (root != nullptr)
        b.skeleton = m_HasTransformHierarchy ? CreateAvatarTransformBindings(*root, b.constant, b.allocator)
                                             : CreateExposedTransformBindings(*root, b.constant, b.allocator);
    if (b.memory == nullptr || b.input == nullptr || b.workspace == nullptr || b.output == nullptr)
    {
        ReleaseAvatarBindings();
        return;
    }
    Transform& own = GetGameObjectPtr()->GetTransform();
    veltrin::xform& x = b.memory->m_AvatarX;
    x.t = ToFloat4(own.GetPosition());
    x.q = ToFloat4(own.GetRotation());
    const Vector3f s = own.GetLossyScale();
    x.s = veltrin::float4(s.x, s.y, s.z, 1.0f);
    b.initialized = true;
}

void Animator::ReleaseAvatarBindings()
{
    AvatarBindings& b = m_AvatarBindings;
    if (b.output != nullptr)
        veltrin::DestroyAvatarOutput(b.output, b.allocator);
    veltrin::DestroyAvatarWorkspace(b.workspace, b.allocator);
    veltrin::DestroyAvatarMemory(b.memory, b.allocator);
    veltrin::DestroyAvatarInput(b.input, b.allocator);
    if (b.skeleton != nullptr)
        DestroyAvatarTransformBindings(b.skeleton, b.allocator);
    if (b.ownsConstant)
        veltrin::animation::DestroyAvatarConstant(const_cast<veltrin::AvatarConstant*>(b.constant), b.allocator);
    b.constant = nullptr;
    b.input = nullptr;
    b.output = nullptr;
    b.memory = nullptr;
    b.workspace = nullptr;
    b.skeleton = nullptr;
    b.memoryImageSize = 0;
    b.ownsConstant = false;
    b.initialized = false;
}

void Animator::SetupControllerBindings()
{
    ControllerBindings& c = m_ControllerBindings;
    m_Clips.clear();
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->CollectClips(m_Clips);
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const veltrin::animation::ControllerConstant* controllerConstant = nullptr;
    const ClipSetBindings* set = nullptr;
    ClipSetBindings* owned = nullptr;
    if (controller != nullptr)
    {
        if (m_CurrentPlayable == nullptr)
            for (const PPtr<AnimationClip>& reference : controller->GetAnimationClipsNoCopy())
            {
                Object* object = DereferenceInstanceID(reference.GetInstanceID());
                m_Clips.push_back(object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID)
                                      ? static_cast<AnimationClip*>(object)
                                      : nullptr);
            }
        controllerConstant = controller->GetAsset();
        set = controller->GetAnimationSetBindings();
        controller->LinkUser(m_Dependencies);
    }
    else if (m_CurrentPlayable != nullptr)
    {
        owned = BuildClipListBindings(m_Clips);
        set = owned;
        m_CurrentPlayable->LinkDependencies(m_Dependencies);
    }
    else
        return;
    if (set == nullptr)
        return;

    ReleaseControllerRecords();
    c.setBindings = set;
    c.ownedSetBindings = owned;
    Transform* root = GetAvatarRoot();
    if (root == nullptr || !m_AvatarBindings.initialized)
        return;
    const veltrin::AvatarConstant* avatar = m_AvatarBindings.constant;
    if (m_HasTransformHierarchy || m_AvatarBindings.skeleton == nullptr)
        c.generic = CreateAnimatorPropertyBindings(*set, *root, avatar, controllerConstant,
                                                   m_AllowConstantClipSamplingOptimization, c.allocator);
    else
        c.generic = CreateOptimizedPropertyBindings(*set, *root, avatar, controllerConstant, *m_AvatarBindings.skeleton,
                                                    m_AllowConstantClipSamplingOptimization, c.allocator);
    if (c.generic == nullptr)
        return;
    if (c.generic->memory != nullptr)
        c.animationSet = set->animationSet;
    if (c.animationSet != nullptr)
        c.clipMemory = CreateClipMemorySet(*c.animationSet, c.generic->constantsSkipped, c.allocator);

    veltrin::AvatarOutput& output = *m_AvatarBindings.output;
    veltrin::DestroyAvatarOutputValues(output, m_AvatarBindings.allocator);
    const bool motion = IsHuman() || avatar->m_RootMotionBoneIndex != -1 || HasRootMotionCurves(*set->animationSet);
    const BindingEvaluationMemory* memory = c.generic->memory;
    if (memory != nullptr &&
        veltrin::CreateAvatarOutputValues(output, motion, memory->values, m_AvatarBindings.allocator) &&
        memory->defaults != nullptr && output.values != nullptr)
        veltrin::CopyValueArray(*memory->defaults, *output.values);
    FillEvaluationConstant();
}

void Animator::ClearControllerBindings()
{
    m_Clips.clear();
    ReleaseControllerRecords();
}

void Animator::ReleaseControllerRecords()
{
    ControllerBindings& c = m_ControllerBindings;
    DestroyClipMemorySet(c.clipMemory, c.allocator);
    c.clipMemory = nullptr;
    if (m_ControllerPlayable != nullptr && c.animationSet != nullptr &&
        m_ControllerPlayable->GetAnimationSet() == c.animationSet)
        m_ControllerPlayable->SetAnimationSet(nullptr);
    c.animationSet = nullptr;
    if (c.generic != nullptr)
        DestroyAnimatorPropertyBindings(c.generic, c.allocator);
    c.generic = nullptr;
    DestroyClipSetBindings(c.ownedSetBindings);
    c.ownedSetBindings = nullptr;
    c.setBindings = nullptr;
}

void Animator::CreateControllerPlayable()
{
    if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
    {
        if (m_ControllerPlayable == nullptr)
            m_ControllerPlayable = CreateAnimationPlayable<AnimatorControllerPlayable>(m_PlayableAllocator);
        if (m_ControllerPlayable == nullptr)
            return;
        m_ControllerPlayable->SetController(controller);
        m_ControllerPlayable->SetAnimationSet(m_ControllerBindings.animationSet);
        m_CurrentPlayable = m_ControllerPlayable;
        m_ControllerPlayable->InstantiateBehaviours(*this);
        // Each layer writes only the values its mask lets through and blends root motion when it
        // affects the root.
        const AnimationSet* set = m_ControllerBindings.animationSet;
        const AnimatorPropertyBindings* generic = m_ControllerBindings.generic;
        if (AnimationLayerMixerPlayable* layers = m_ControllerPlayable->GetLayerMixer(); layers != nullptr && set != nullptr)
            for (int32_t i = 0; i < layers->GetInputCount(); ++i)
                if (AnimationLayer* layer = layers->GetLayer(i); layer != nullptr && uint32_t(i) < set->layerCount)
                {
                    layer->valueMask = set->layerValueMasks[i];
                    const std::vector<uint8_t>* rootFlags =
                        generic != nullptr && generic->memory != nullptr ? &generic->memory->layerRootFlags : nullptr;
                    layer->blendRootMotion = rootFlags != nullptr && size_t(i) < rootFlags->size() && (*rootFlags)[size_t(i)] != 0;
                }
        if (IsAddedToManager() && GetPlayerGraph() == nullptr)
            DirectorPlayer::Play(m_ControllerPlayable, nullptr);
    }
    else if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->InstantiateBehaviours(*this);
    FillEvaluationConstant();
    if (m_CurrentPlayable != nullptr)
    {
        VisitControllerPlayables(m_CurrentPlayable, m_EvaluationConstant);
        CollectControllerPlayables();
    }
    FlushPlayRequests();
}

bool Animator::CollectControllerPlayables()
{
    if (m_ControllerPlayables.empty() && m_CurrentPlayable != nullptr)
        m_CurrentPlayable->CollectControllerPlayables(m_ControllerPlayables);
    return !m_ControllerPlayables.empty();
}

void Animator::FlushPlayRequests()
{
    if (m_ControllerPlayable == nullptr || !CollectControllerPlayables())
        return;
    // What was asked of the animator before it had a controller playable reaches it now.
    for (const Parameter& parameter : m_Parameters)
    {
        if (parameter.type == kParameterTrigger && parameter.value != 0.0f)
            m_ControllerPlayables.front()->SetTrigger(uint32_t(parameter.nameHash));
    }
    for (const PlayRequest& request : m_PlayRequests)
        for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
            playable->GotoState(request.layer, uint32_t(request.stateNameHash), request.normalizedTime, 0.0f, 0.0f);
    m_PlayRequests.clear();
}

void Animator::ClearPlayables()
{
    if (m_ControllerPlayable != nullptr)
    {
        m_ControllerPlayable->ReleaseResources();
        m_ControllerPlayable->SetController(nullptr);
    }
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->ReleaseBindings();
    m_ControllerPlayables.clear();
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->DestroyBehaviours();
}

void Animator::ClearBindings()
{
    if (GetGameObjectPtr() != nullptr)
        InvokeEvent(*this, kObjectEventAnimatorClearing);
    ReleaseAvatarBindings();
    ClearControllerBindings();
    ClearPlayables();
    if (!IsAddedToManager())
        Stop();
    m_Dependencies.Clear();
    m_AvatarLink.Clear();
}

void Animator::DestroyOwnedControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    if (m_CurrentPlayable == m_ControllerPlayable)
        m_CurrentPlayable = nullptr;
    // The graph that plays it goes first: a registered graph is walked from its root at the next
    // stage.
    if (const PlayerGraph* graph = GetPlayerGraph();
        graph != nullptr && std::find(graph->roots.begin(), graph->roots.end(), m_ControllerPlayable) != graph->roots.end())
        Stop();
    VisitPlayableGraph(m_ControllerPlayable);
    m_ControllerPlayable->DestroyTree(m_PlayableAllocator);
    m_ControllerPlayable = nullptr;
}

bool Animator::EnsurePrepared()
{
    if (!m_AvatarBindings.initialized || m_ControllerBindings.generic == nullptr)
        Prepare();
    return m_AvatarBindings.initialized && m_ControllerBindings.generic != nullptr;
}

void Animator::SetPlayable(AnimationPlayable* playable)
{
    if (playable == m_CurrentPlayable)
        return;
    ClearBindings();
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable == m_CurrentPlayable)
    {
        m_Controller.SetInstanceID(0);
        AnimatorControllerPlayable* owned = m_ControllerPlayable;
        m_ControllerPlayable = nullptr;
        m_CurrentPlayable = nullptr;
        if (owned != playable)
        {
            VisitPlayableGraph(owned);
            owned->DestroyTree(m_PlayableAllocator);
        }
    }
    m_CurrentPlayable = playable;
}

// --- culling ---

void Animator::RefreshRenderers()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    std::vector<Transform*> pending{gameObject->GetTransformPtr()};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (transform == nullptr)
            continue;
        if (GameObject* owner = transform->GetGameObjectPtr())
            if (Component* renderer = owner->QueryComponentDerivedFrom(kRendererClass))
            {
                m_Renderers.push_back(static_cast<Renderer*>(renderer));
                AddEvent(*renderer, &Animator::OnRendererEvent, this);
            }
        // The own renderer first, then each child's subtree in child order.
        for (int i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(&transform->GetChild(i));
    }
    m_Visible = AnyRendererVisible();
}

void Animator::ClearRenderers()
{
    for (Renderer* renderer : m_Renderers)
        RemoveEvent(*renderer, &Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

bool Animator::AnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* object, uint32_t eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    if (eventKind == kObjectEventBecameVisible)
        animator.SetVisible(true);
    else if (eventKind == kObjectEventBecameInvisible)
        animator.SetVisible(animator.AnyRendererVisible());
    else if (eventKind == kObjectEventWillDestroy)
    {
        std::vector<Renderer*>& renderers = animator.m_Renderers;
        const auto found = std::find(renderers.begin(), renderers.end(), static_cast<Renderer*>(object));
        if (found != renderers.end())
        {
            *found = renderers.back();
            renderers.pop_back();
        }
        animator.SetVisible(animator.AnyRendererVisible());
    }
}

void Animator::SetVisible(bool visible)
{
    const bool was = m_Visible;
    m_Visible = visible;
    if (!visible || was || !IsPlayModeActive())
        return;
    // Became visible: catch up at once, before the next frame.
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (deltaTime == 0.0f || GetPlayerGraph() == nullptr || !EnsurePrepared())
        return;
    veltrin::AvatarMemory& memory = *m_AvatarBindings.memory;
    const bool evaluate = m_CullingMode == kCullCompletely || memory.m_FirstEval;
    memory.m_FirstEval = true;
    PlayerGraph* graph = GetPlayerGraph();
    if (graph == nullptr || m_ControllerPlayable == nullptr)
        return;
    graph->frameData.lastTime = graph->frameData.time;
    graph->frameData.time += double(deltaTime);
    std::vector<DirectorStageEntry> entries{DirectorStageEntry{graph, this, 0, m_ControllerPlayable, 0}};
    FrameUpdate(entries, evaluate, true, true);
}

// --- stages ---

void Animator::EvaluateStageCallback(std::vector<DirectorStageEntry>& entries)
{
    FrameUpdate(entries, true, false, false);
}

void Animator::WriteStageCallback(std::vector<DirectorStageEntry>& entries)
{
    FrameUpdate(entries, false, true, false);
}

float Animator::OwnDeltaTime(double phaseDelta) const
{
    if (m_UpdateMode == kUpdateUnscaledTime && IsPlayModeActive())
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0f;
    }
    return float(phaseDelta);
}

void Animator::PrepareEvaluation(float deltaTime, bool force)
{
    veltrin::AvatarInput& input = *m_AvatarBindings.input;
    if (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f)
        SetPlaybackTime(m_AvatarPlayback.GetCurrentFrameTime() + deltaTime);
    else
        input.deltaTime = deltaTime;
    const bool playingBack = IsPlayingBack();
    if (playingBack)
    {
        // The seek left the step from the restored frame to the asked time; then the pose stands.
        input.deltaTime = m_PendingDeltaTime;
        m_PendingDeltaTime = 0.0f;
    }
    input.linearVelocityBlending = m_LinearVelocityBlending;
    // A restore may have replaced the avatar memory block.
    m_AvatarBindings.memory->m_SkeletonPoseOutputReady = false;
    if ((!force && !playingBack) || m_ControllerPlayable == nullptr)
        return;
    if (veltrin::animation::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory())
        if (memory->m_FirstEval == 0 && (deltaTime != 0.0f || !GetEnabled()))
            memory->m_FirstEval = 1;
    m_ControllerPlayable->UpdateController(input.deltaTime);
    VisitControllerPlayables(m_ControllerPlayable, m_EvaluationConstant);
}

void Animator::FrameUpdate(std::vector<DirectorStageEntry>& entries, bool evaluate, bool write, bool force)
{
    const double phaseDelta =
        entries.empty() ? 0.0 : entries.front().graph->frameData.time - entries.front().graph->frameData.lastTime;
    auto bound = [](const Animator* a) { return a->m_AvatarBindings.initialized && a->m_ControllerBindings.generic != nullptr; };

    if (evaluate)
    {
        std::vector<Animator*> selected;
        for (DirectorStageEntry& entry : entries)
        {
            if (entry.root == nullptr)
                continue;
            Animator* animator = static_cast<Animator*>(entry.player);
            animator->SetPlayable(dynamic_cast<AnimationPlayable*>(entry.root));
            if ((animator->GetEnabled() || force) && animator->EnsurePrepared() &&
                (animator->m_CullingMode != kCullCompletely || animator->m_AvatarBindings.memory->m_FirstEval ||
                 animator->m_Visible))
                selected.push_back(animator);
        }
        for (Animator* animator : selected)
            animator->PrepareEvaluation(animator->OwnDeltaTime(phaseDelta), force);
        RunJobPass(selected, &Animator::EvaluationJob);
        {
            const ImmediateDestructionRefused refused;
            for (Animator* animator : selected)
            {
                if (!bound(animator))
                    continue;
                FireAnimationEvents(*animator);
                if (bound(animator))
                    SendStateMachineBehaviourMessages(*animator, kOnStateEnter | kOnStateExit | kOnStateUpdate);
            }
        }
        for (Animator* animator : selected)
        {
            if (!bound(animator))
                continue;
            animator->ApplyRootMotion();
            for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                playable->FinishUpdate();
        }
    }

    if (write)
    {
        std::vector<Animator*> selected;
        std::vector<Animator*> ik;
        int32_t layers = 0;
        for (DirectorStageEntry& entry : entries)
        {
            Animator* animator = static_cast<Animator*>(entry.player);
            if (!((animator->GetEnabled() || force) && animator->EnsurePrepared() && animator->m_Visible))
                continue;
            selected.push_back(animator);
            for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                layers = std::max(layers, playable->GetLayerCount());
            veltrin::AvatarWorkspace& workspace = *animator->m_AvatarBindings.workspace;
            if (animator->IsHuman())
            {
                ik.push_back(animator);
                workspace.hintsFromSkeleton = true;
                workspace.ikPass = true;
            }
            workspace.writePass = true;
        }
        if (!ik.empty())
        {
            RunJobPass(ik, &Animator::HumanPoseJob);
            RunJobPass(ik, &Animator::IKJob);
            RunJobPass(ik, &Animator::WriteJob);
        }
        for (int32_t i = 0; i < layers && !ik.empty(); ++i)
        {
            for (Animator* animator : ik)
            {
                bool use = false;
                for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                {
                    if (!bound(animator))
                        break;
                    const veltrin::animation::ControllerConstant* c = playable->GetControllerConstant();
                    if (playable->IsControllerActive() && c != nullptr && uint32_t(i) < c->m_LayerCount &&
                        c->m_LayerArray[uint32_t(i)]->m_IKPass)
                    {
                        use = true;
                        break;
                    }
                }
                if (use)
                    animator->FireAnimatorIK(i);
                if (!bound(animator))
                    continue;
                veltrin::AvatarWorkspace& workspace = *animator->m_AvatarBindings.workspace;
                workspace.hintsFromSkeleton = false;
                workspace.ikPass = use;
                workspace.writePass = use;
            }
            RunJobPass(ik, &Animator::IKJob);
            RunJobPass(ik, &Animator::WriteJob);
        }
        RunJobPass(selected, &Animator::WriteJob);
        const ImmediateDestructionRefused refused;
        for (Animator* animator : selected)
        {
            GameObject* gameObject = animator->GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && bound(animator))
                animator->FinishWrite(animator->OwnDeltaTime(phaseDelta), phaseDelta);
        }
    }
}

void Animator::FinishWrite(float deltaTime, double phaseDelta)
{
    AnimatorPropertyBindings& generic = *m_ControllerBindings.generic;
    const veltrin::ValueArray* values = m_AvatarBindings.output->values;
    if (values != nullptr)
    {
        WriteBoundFloats(generic, *values);
        WriteBoundReferences(generic, *values);
    }
    // The jobs stored the transforms silently; their changes are told here.
    auto notify = [](Transform* transform) {
        if (transform != nullptr && transform->GetPendingChangeMask() != 0)
            transform->SendTransformChanged(transform->GetPendingChangeMask());
    };
    if (m_HasTransformHierarchy)
    {
        for (const BoundTransform& bound : generic.transforms)
            notify(bound.target);
        if (m_AvatarBindings.skeleton != nullptr)
            for (Transform* transform : m_AvatarBindings.skeleton->skeletonTransforms)
                notify(transform);
    }
    else if (m_AvatarBindings.skeleton != nullptr)
        for (const ExposedTransform& exposed : m_AvatarBindings.skeleton->exposed)
            notify(exposed.transform);
    if (phaseDelta != 0.0)
        m_AvatarBindings.memory->m_FirstEval = false;
    RecordAnimatorFrame(deltaTime);
}

// --- recording and playback ---

void Animator::RecordAnimatorFrame(float deltaTime)
{
    if (GetRuntimeAnimatorController() == nullptr || m_ControllerPlayable == nullptr ||
        m_RecorderMode != kRecorderRecord || m_Speed < 0.0f || m_AvatarBindings.memory == nullptr)
        return;
    m_AvatarPlayback.RecordFrame(*m_AvatarBindings.memory, m_ControllerPlayable->GetControllerMemory(),
                                 m_Speed * deltaTime);
}

void Animator::FlattenMemoriesForPlayback()
{
    if (GetRuntimeAnimatorController() == nullptr || m_ControllerPlayable == nullptr)
        return;
    AvatarBindings& b = m_AvatarBindings;
    if (b.memory != nullptr && b.memoryImageSize == 0)
    {
        dynamic_array<uint8_t> image(kMemDynamicArray);
        veltrin::WriteAvatarMemoryImage(*b.memory, image);
        if (void* block = b.allocator.Allocate(image.size(), 16))
        {
            std::memcpy(block, image.data(), image.size());
            veltrin::DestroyAvatarMemory(b.memory, b.allocator);
            b.memory = static_cast<veltrin::AvatarMemory*>(block);
            b.memoryImageSize = image.size();
        }
    }
    m_ControllerPlayable->FlattenControllerMemory();
}

void Animator::SetPlaybackTime(float time)
{
    const AvatarPlayback::FoundFrame frame = m_AvatarPlayback.FindFrame(time);
    if (frame.avatarImage == nullptr)
    {
        m_PendingDeltaTime = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    FlattenMemoriesForPlayback();
    m_PlaybackTime = time;
    AvatarBindings& b = m_AvatarBindings;
    if (b.memory != nullptr)
    {
        if (b.memoryImageSize < frame.avatarSize)
        {
            void* block = b.allocator.Allocate(frame.avatarSize, 16);
            if (block == nullptr)
                return;
            veltrin::DestroyAvatarMemory(b.memory, b.allocator);
            b.memory = static_cast<veltrin::AvatarMemory*>(block);
        }
        std::memcpy(static_cast<void*>(b.memory), frame.avatarImage, frame.avatarSize);
        b.memoryImageSize = frame.avatarSize;
        SyncJobRecords();
    }
    m_PendingDeltaTime = time - frame.time;
    if (m_ControllerPlayable == nullptr)
        return;
    // A frame recorded while the controller had no memory has nothing to put back: the
    // controller keeps the state it has.
    if (frame.controllerImage == nullptr)
    {
        MIREL_LOG_WARNING("Animator %s: the recorded frame at %g has no controller state to restore.",
                          GetName(), double(frame.time));
        return;
    }
    m_ControllerPlayable->InstallControllerMemoryImage(frame.controllerImage, frame.controllerSize);
}

// --- root motion and IK ---

void Animator::ApplyRootMotion()
{
    const ImmediateDestructionRefused refused;
    ActivePassGuard pass(m_ActivePasses, kPassRootMotion);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    Transform& transform = gameObject->GetTransform();
    if (IsPlayingBack())
    {
        PlaybackRootMotion(transform);
        return;
    }
    bool delivered = false;
    if (gameObject->WillHandleMessage(kOnAnimatorMove))
    {
        SendMessageToGameObject(kOnAnimatorMove);
        delivered = true;
    }
    delivered = SendStateMachineBehaviourMessages(*this, kOnStateMove) || delivered;
    if (!m_AvatarBindings.initialized)
        return;
    veltrin::AvatarMemory& memory = *m_AvatarBindings.memory;
    if (!delivered)
    {
        bool applied = false;
        if (m_ApplyRootMotion)
        {
            AnimatorMoveData move;
            move.deltaPosition = m_RootMotion.deltaPosition;
            move.rotation = NormalizedRotation(memory.m_AvatarX.q);
            const veltrin::MotionOutput* motion = m_AvatarBindings.output->motionOutput;
            move.gravityWeight = motion != nullptr ? motion->gravityWeight : 0.0f;
            MessagePayload payload;
            payload.parameterClassId = kMessageParamAnimatorMove;
            payload.value.pointer = &move;
            SendMessageToGameObject(kOnAnimatorMoveBuiltin, payload);
            if (!move.handled)
            {
                const AnimatorPropertyBindings* generic = m_ControllerBindings.generic;
                const bool rect = IsRectTransform(&transform) || (generic != nullptr && generic->hasRectTransform);
                const bool still = m_RootMotion.velocity == Vector3f(0.0f, 0.0f, 0.0f) &&
                                   m_RootMotion.angularVelocity == Vector3f(0.0f, 0.0f, 0.0f);
                if (!(rect && still))
                    transform.SetPositionAndRotation(ToVector3(memory.m_AvatarX.t), NormalizedRotation(memory.m_AvatarX.q));
            }
            applied = true;
        }
        AnimatorPropertyBindings* generic = m_ControllerBindings.generic;
        const veltrin::ValueArray* values = m_AvatarBindings.output->values;
        if (generic != nullptr && values != nullptr && RootTransformNeedsWrite(*generic, applied))
            WriteRootTransform(*generic, *values, transform, applied);
    }
    memory.m_AvatarX.t = ToFloat4(transform.GetPosition());
    memory.m_AvatarX.q = ToFloat4(transform.GetRotation());
}

// A played-back frame puts the recorded root on the transform: no script or body is asked, and the
// transform is not read back into the restored memory.
void Animator::PlaybackRootMotion(Transform& transform)
{
    const bool ready = m_AvatarBindings.initialized && m_AvatarBindings.memory != nullptr;
    if (m_ApplyRootMotion)
    {
        const veltrin::xform root = ready ? m_AvatarBindings.memory->m_AvatarX : veltrin::xform();
        transform.SetPositionAndRotation(ready ? ToVector3(root.t) : Vector3f(0.0f, 0.0f, 0.0f),
                                         ready ? NormalizedRotation(root.q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    }
    AnimatorPropertyBindings* generic = m_ControllerBindings.generic;
    const veltrin::ValueArray* values = ready ? m_AvatarBindings.output->values : nullptr;
    if (generic != nullptr && values != nullptr && RootTransformNeedsWrite(*generic, m_ApplyRootMotion))
        WriteRootTransform(*generic, *values, transform, m_ApplyRootMotion);
}

void Animator::FireAnimatorIK(int32_t layer)
{
    const ImmediateDestructionRefused refused;
    ActivePassGuard pass(m_ActivePasses, kPassAnimatorIK);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kOnAnimatorIK))
    {
        MessagePayload payload;
        payload.parameterClassId = kMessageParamInt;
        payload.value.intValue = layer;
        SendMessageToGameObject(kOnAnimatorIK, payload);
    }
    SendStateMachineBehaviourMessages(*this, kOnStateIK);
}

void Animator::WriteDefaultValues()
{
    AnimatorPropertyBindings* generic = m_ControllerBindings.generic;
    if (generic == nullptr || m_AvatarBindings.output == nullptr || m_AvatarBindings.output->values == nullptr)
        return;
    WriteBoundFloats(*generic, *m_AvatarBindings.output->values);
    WriteBoundReferences(*generic, *m_AvatarBindings.output->values);
    if (generic->memory != nullptr && generic->memory->defaults != nullptr)
        WriteBoundTransforms(*generic, *generic->memory->defaults, nullptr);
}

// --- parameters ---

void Animator::AddParameter(int32_t nameHash, ParameterType type, float value, bool controlledByCurve)
{
    const Parameter parameter{nameHash, type, value, controlledByCurve};
    if (Parameter* existing = FindParameter(nameHash))
        *existing = parameter;
    else
        m_Parameters.push_back(parameter);
}

Animator::Parameter* Animator::FindParameter(int32_t nameHash)
{
    for (Parameter& parameter : m_Parameters)
        if (parameter.nameHash == nameHash)
            return &parameter;
    return nullptr;
}

const Animator::Parameter* Animator::FindParameter(int32_t nameHash) const
{
    return const_cast<Animator*>(this)->FindParameter(nameHash);
}

int32_t Animator::SetStandInValue(int32_t nameHash, ParameterType type, float value)
{
    if (m_Parameters.empty())
        return kParameterNoPlayable;
    Parameter* parameter = FindParameter(nameHash);
    if (parameter == nullptr)
        return kParameterNotFound;
    if (parameter->type != type)
        return kParameterWrongType;
    if (parameter->controlledByCurve)
        return kParameterControlledByCurve;
    parameter->value = value;
    return kParameterSucceeded;
}

int32_t Animator::SetFloat(int32_t nameHash, float value)
{
    if (m_CurrentPlayable == nullptr)
        return SetStandInValue(nameHash, kParameterFloat, value);
    if (!CollectControllerPlayables())
        return 0;
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= playable->SetFloat(uint32_t(nameHash), value);
    return result;
}

int32_t Animator::SetInteger(int32_t nameHash, int32_t value)
{
    if (m_CurrentPlayable == nullptr)
        return SetStandInValue(nameHash, kParameterInt, float(value));
    if (!CollectControllerPlayables())
        return 0;
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= playable->SetInteger(uint32_t(nameHash), value);
    return result;
}

int32_t Animator::SetTrigger(int32_t nameHash)
{
    if (m_CurrentPlayable == nullptr)
        return SetStandInValue(nameHash, kParameterTrigger, 1.0f);
    if (!CollectControllerPlayables())
        return kParameterNoPlayable;
    return m_ControllerPlayables.front()->SetTrigger(uint32_t(nameHash));
}

int32_t Animator::ResetTrigger(int32_t nameHash)
{
    if (m_CurrentPlayable == nullptr)
        return SetStandInValue(nameHash, kParameterTrigger, 0.0f);
    if (!CollectControllerPlayables())
        return kParameterNoPlayable;
    return m_ControllerPlayables.front()->ResetTrigger(uint32_t(nameHash));
}

bool Animator::GetFloat(int32_t nameHash, float& value) const
{
    if (m_CurrentPlayable == nullptr)
    {
        const Parameter* parameter = FindParameter(nameHash);
        if (parameter == nullptr || parameter->type != kParameterFloat)
            return false;
        value = parameter->value;
        return true;
    }
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetFloat(uint32_t(nameHash), value) == kParameterSucceeded)
            return true;
    return false;
}

bool Animator::GetTrigger(int32_t nameHash, bool& value) const
{
    if (m_CurrentPlayable == nullptr)
    {
        const Parameter* parameter = FindParameter(nameHash);
        if (parameter == nullptr || parameter->type != kParameterTrigger)
            return false;
        value = parameter->value != 0.0f;
        return true;
    }
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetBool(uint32_t(nameHash), value) == kParameterSucceeded)
            return true;
    return false;
}

bool Animator::GetCurrentAnimatorStateInfo(int32_t layer, AnimatorStateInfo& info)
{
    if (m_CurrentPlayable == nullptr || !CollectControllerPlayables())
        return false;
    return m_ControllerPlayables.front()->GetAnimatorStateInfo(layer, 0, info);
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    if (GetRuntimeAnimatorController() == nullptr || m_ControllerPlayable == nullptr)
    {
        // Waits for the controller playable; a later request for the same layer replaces it.
        const PlayRequest request{stateNameHash, layer, normalizedTime};
        for (PlayRequest& existing : m_PlayRequests)
            if (existing.layer == layer)
            {
                existing = request;
                return;
            }
        m_PlayRequests.push_back(request);
        return;
    }
    CollectControllerPlayables();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->GotoState(layer, uint32_t(stateNameHash), normalizedTime, 0.0f, 0.0f);
}

void Animator::ReportParameterError(int32_t result, const char* name)
{
    if (result == kParameterNoPlayable || result == kParameterSucceeded)
        return;
    // Each failure a combined result holds is reported once.
    if ((result & kParameterWrongType) != 0)
        MIREL_LOG_WARNING("Parameter type '%s' does not match.", name);
    if ((result & kParameterNotFound) != 0)
        MIREL_LOG_WARNING("Parameter '%s' does not exist.", name);
    if ((result & kParameterControlledByCurve) != 0)
        MIREL_LOG_WARNING("Parameter '%s' is controlled by a curve.", name);
}

int32_t Animator::StringToHash(const char* utf8, size_t length)
{
    if (utf8 == nullptr || length == 0)
        return 0;
    return int32_t(CRC32Finish(CRC32Update(CRC32Init(), utf8, length)));
}
