#include "Runtime/Network/Multiplayer/NetworkView.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

using Mirel::Net::BitStream;
using Mirel::Net::Reliability;
using Mirel::Net::SystemAddress;

namespace
{
constexpr ClassID kRigidbodyClassID = 54;
constexpr ClassID kAnimationClassID = 111;
constexpr ClassID kMonoBehaviourClassID = 114;

NetworkScriptHooks s_ScriptHooks;
std::mutex s_RPCNamesMutex;
std::vector<core::string> s_RPCNames;
std::vector<core::string> s_PendingRPCNames;

// The stored form of a view id: its id and kind; the level prefix is never stored.
struct StoredViewID
{
    MIREL_DECLARE_SERIALIZE(NetworkViewID)
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};

template <class TransferFunction>
void StoredViewID::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ID);
    TRANSFER(m_Type);
}

enum class ObservedKind
{
    kNone,
    kRigidbody,
    kTransform,
    kAnimation,
    kScript,
    kUnsupported,
};

ObservedKind KindOf(Component* observed)
{
    if (observed == nullptr)
        return ObservedKind::kNone;
    if (IsDerivedFrom(*observed, kRigidbodyClassID))
        return ObservedKind::kRigidbody;
    if (IsDerivedFrom(*observed, Transform::kClassID))
        return ObservedKind::kTransform;
    if (IsDerivedFrom(*observed, kAnimationClassID))
        return ObservedKind::kAnimation;
    if (IsDerivedFrom(*observed, kMonoBehaviourClassID))
        return ObservedKind::kScript;
    return ObservedKind::kUnsupported;
}

void SerializeVector(NetworkStatePacker& packer, float* values, float maxDelta)
{
    Vector3f vector(values[0], values[1], values[2]);
    packer.SerializeVector3(vector, maxDelta);
    values[0] = vector.x;
    values[1] = vector.y;
    values[2] = vector.z;
}

// Once per sender within the manager's interval: a peer that keeps sending broken state would
// otherwise write a line for every message.
void LogRefusedState(NetworkManager* manager, const NetworkMessageInfo& info, const Component& observed, const char* what)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Received %s state for '%s' with a value that is not finite, a zero rotation or a zero scale; it was "
                  "ignored",
                  what, observed.GetGameObject().GetName());
    if (manager != nullptr)
        manager->LogRefusedFromPlayer(info.sender, NetworkManager::kRefusedState, text);
    else
        LogFormatted(kLogError, __FILE__, __LINE__, "%s", text);
}

// Packs or reads the observed component's values; false when the kind writes nothing.
bool SerializeObserved(NetworkManager* manager, Component& observed, ObservedKind kind, NetworkStatePacker& packer,
                       const NetworkMessageInfo& info)
{
    const bool reading = packer.IsReading();
    const float position = reading ? -1.0f : 1e-5f;
    const float rotation = reading ? -1.0f : 1e-4f;
    switch (kind)
    {
        case ObservedKind::kRigidbody:
        {
            IPhysics* physics = GetPhysicsModule();
            if (physics == nullptr)
                return false;
            RigidbodyState state{};
            physics->GetRigidbodyState(reinterpret_cast<Rigidbody&>(observed), state);
            SerializeVector(packer, state.position, position);
            Quaternionf orientation(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]);
            packer.SerializeQuaternion(orientation, rotation);
            state.rotation[0] = orientation.x;
            state.rotation[1] = orientation.y;
            state.rotation[2] = orientation.z;
            state.rotation[3] = orientation.w;
            SerializeVector(packer, state.velocity, position);
            SerializeVector(packer, state.angularVelocity, position);
            if (reading && packer.IsReadOk())
            {
                // A peer's values reach the physics only when the simulation can take them.
                if (AllFinite(state.position, 3) && IsUsableRotation(state.rotation) && AllFinite(state.velocity, 3) &&
                    AllFinite(state.angularVelocity, 3))
                    physics->SetRigidbodyState(reinterpret_cast<Rigidbody&>(observed), state);
                else
                    LogRefusedState(manager, info, observed, "rigid body");
            }
            return true;
        }
        case ObservedKind::kTransform:
        {
            Transform& transform = static_cast<Transform&>(observed);
            Vector3f localPosition = transform.GetLocalPosition();
            Quaternionf localRotation = transform.GetLocalRotation();
            Vector3f localScale = transform.GetLocalScale();
            packer.SerializeVector3(localPosition, position);
            packer.SerializeQuaternion(localRotation, rotation);
            packer.SerializeVector3(localScale, position);
            if (reading && packer.IsReadOk())
            {
                const float rotationValues[4] = {localRotation.x, localRotation.y, localRotation.z, localRotation.w};
                const float scaleValues[3] = {localScale.x, localScale.y, localScale.z};
                const float positionValues[3] = {localPosition.x, localPosition.y, localPosition.z};
                const bool flat = localScale.x == 0.0f || localScale.y == 0.0f || localScale.z == 0.0f;
                if (AllFinite(positionValues, 3) && IsUsableRotation(rotationValues) && AllFinite(scaleValues, 3) && !flat)
                    transform.SetLocalTRS(localPosition, localRotation, localScale);
                else
                    LogRefusedState(manager, info, observed, "transform");
            }
            return true;
        }
        case ObservedKind::kAnimation:
        {
            IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
            if (provider == nullptr)
                return false;
            Animation& animation = reinterpret_cast<Animation&>(observed);
            const int32_t count = provider->GetStateCount(animation);
            if (count <= 0)
                return true;
            std::vector<AnimationStateNetworkRecord> records(static_cast<size_t>(count));
            provider->WriteStates(animation, records.data(), count);
            const float threshold = reading ? -1.0f : 0.01f;
            for (AnimationStateNetworkRecord& record : records)
            {
                packer.SerializeBool(record.enabled);
                packer.SerializeFloat(record.weight, threshold);
                packer.SerializeFloat(record.time, threshold);
            }
            if (reading && packer.IsReadOk())
            {
                // A weight or time that is not finite would go into the blend of every state.
                const bool finite = std::all_of(records.begin(), records.end(), [](const AnimationStateNetworkRecord& r)
                                                { return std::isfinite(r.weight) && std::isfinite(r.time); });
                if (finite)
                    provider->ReadStates(animation, records.data(), count);
                else
                    LogRefusedState(manager, info, observed, "animation");
            }
            return true;
        }
        case ObservedKind::kScript:
            return s_ScriptHooks.serializeState != nullptr && s_ScriptHooks.serializeState(observed, packer, info);
        default: return false;
    }
}
} // namespace

void SetNetworkScriptHooks(const NetworkScriptHooks& hooks)
{
    s_ScriptHooks = hooks;
}

const NetworkScriptHooks& GetNetworkScriptHooks()
{
    return s_ScriptHooks;
}

void NetworkView::RegisterRPCName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    if (IsReservedRPCName(name))
    {
        // A script method of such a name would replace the engine's own handler and its checks.
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "The RPC name '%s' is reserved for the engine's own calls; the script method is not registered",
                     name);
        return;
    }
    {
        // Script class records are also built on the loading thread: the names wait there for the
        // main thread, which alone touches the transports.
        std::lock_guard<std::mutex> lock(s_RPCNamesMutex);
        for (const core::string& known : s_RPCNames)
        {
            if (known == name)
                return;
        }
        s_RPCNames.emplace_back(name);
        s_PendingRPCNames.emplace_back(name);
    }
    if (CurrentThreadIsMainThread())
        ApplyPendingRPCNames();
}

bool NetworkView::IsReservedRPCName(const char* name)
{
    return name != nullptr && std::strncmp(name, kReservedRPCPrefix, std::strlen(kReservedRPCPrefix)) == 0;
}

void NetworkView::ApplyPendingRPCNames()
{
    std::vector<core::string> pending;
    {
        std::lock_guard<std::mutex> lock(s_RPCNamesMutex);
        pending.swap(s_PendingRPCNames);
    }
    for (const core::string& name : pending)
        NetworkManager::RegisterScriptRPCEverywhere(name.c_str());
}

bool NetworkView::HasPendingRPCNames()
{
    std::lock_guard<std::mutex> lock(s_RPCNamesMutex);
    return !s_PendingRPCNames.empty();
}

std::vector<core::string> NetworkView::GetRPCNames()
{
    std::lock_guard<std::mutex> lock(s_RPCNamesMutex);
    return s_RPCNames;
}

void NetworkView::RPCCall(Mirel::Net::RpcParameters& parameters)
{
    NetworkManager* manager = NetworkManager::FromParameters(parameters);
    if (manager == nullptr)
        return;
    BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, parameters.numberOfBitsOfData);
    ScriptRPCHeader header;
    if (!ReadScriptRPCHeader(stream, header))
    {
        manager->LogRefused(parameters.sender, NetworkManager::kRefusedCall, "Could't read the RPC '%s' from %s",
                            parameters.functionName.c_str(), parameters.sender.ToString().c_str());
        return;
    }
    const int target = header.mode & 3;
    manager->LogFull("Received RPC '%s'- mode %d - sender %s", parameters.functionName.c_str(), target,
                     parameters.sender.ToString().c_str());
    // Only a player's call for a view that exists here, with its group enabled, is taken: a one-player
    // call is relayed after those checks, never before them.
    NetworkView* view = manager->LookUpView(header.viewID);
    if (view == nullptr)
    {
        manager->LogRefused(parameters.sender, NetworkManager::kRefusedCall,
                            "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                            parameters.functionName.c_str(), header.viewID.ToString().c_str());
        return;
    }
    const uint32_t group = static_cast<uint32_t>(view->GetGroup());
    if (!manager->IsReceivingEnabled(parameters.sender, group))
    {
        manager->LogInfo("RPC %s is ignored since the group of the network view is disabled.",
                         parameters.functionName.c_str());
        return;
    }
    if (header.relay)
    {
        manager->LogFull("Relaying RPC '%s' to player %d", parameters.functionName.c_str(), header.target);
        BitStream relayed;
        WriteRelayedOnePlayerRPC(relayed, header, stream);
        if (manager->AdmitRelay(parameters.sender, relayed.GetNumberOfBytesUsed(), 1, parameters.functionName.c_str()))
            manager->RelayRPCToPlayer(parameters.functionName.c_str(), relayed, header.target, parameters.sender);
        return;
    }
    const size_t argumentsAt = stream.GetReadOffset();
    // The relay copies the whole parameters; the stream itself stays at the first argument.
    BitStream whole(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, parameters.numberOfBitsOfData);
    // A call to every player is relayed within the sender's allowance, or neither relayed nor run.
    const int everyone = header.mode & 3;
    if ((everyone == 1 || everyone == 2) &&
        !manager->AdmitRelay(parameters.sender, whole.GetNumberOfBytesUsed(),
                             manager->CountRelayReceivers(parameters.sender, group), parameters.functionName.c_str()))
        return;
    // A call to be kept for later joiners is taken whole or not at all.
    if ((header.mode & 4) != 0 &&
        !manager->AdmitBufferedCall(parameters.sender, whole.GetNumberOfBytesUsed(), parameters.functionName.c_str()))
        return;
    manager->RelayRPC(parameters.functionName.c_str(), header.mode, header.viewID, group, parameters.remoteTimestamp,
                      parameters.sender, whole);
    stream.SetReadOffset(argumentsAt);
    NetworkMessageInfo info;
    info.timestamp = static_cast<double>(parameters.remoteTimestamp) / 1000.0;
    info.sender = manager->GetPlayerIndex(parameters.sender);
    info.viewID = view->GetViewID();
    if (s_ScriptHooks.callRPCOnScripts != nullptr)
        s_ScriptHooks.callRPCOnScripts(*view, parameters.functionName.c_str(), stream, info);
}

template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_StateSynchronization);
    TRANSFER(m_Observed);
    StoredViewID stored;
    stored.m_ID = m_ViewID.id;
    stored.m_Type = m_ViewID.type;
    transfer.Transfer(stored, "m_ViewID", static_cast<TransferMetaFlags>(16));
    if constexpr (TransferFunction::IsReading())
    {
        m_ViewID.id = stored.m_ID;
        m_ViewID.type = stored.m_Type;
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(NetworkView)

NetworkView::~NetworkView() = default;

void NetworkView::JoinManager()
{
    if (m_Manager == nullptr)
    {
        m_Manager = GetNetworkManagerPtr();
        if (m_Manager != nullptr)
            m_Manager->AddToAllViews(*this);
    }
}

void NetworkView::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    JoinManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        SetupSceneViewID();
    if ((awakeMode & 1) != 0 && m_ViewID.type == NetworkViewID::kScene && m_Manager != nullptr)
        m_ViewID.levelPrefix = static_cast<uint32_t>(m_Manager->GetLevelPrefix());
}

void NetworkView::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (GetObserved() == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        m_Observed = PPtr<Component>(transform != nullptr ? transform->GetInstanceID() : 0);
    }
}

void NetworkView::CleanupBeforeDestroy()
{
    if (m_Manager != nullptr)
    {
        m_Manager->RemoveView(*this);
        m_Manager->RemoveFromAllViews(*this);
        m_Manager = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void NetworkView::RegisterWithManager()
{
    JoinManager();
    if (m_Manager == nullptr)
        return;
    if (m_StateSynchronization != kStateSynchronizationOff)
        m_Manager->AddSynchronizedView(*this);
    else
        m_Manager->AddOtherView(*this);
}

void NetworkView::UnregisterFromManager()
{
    if (m_Manager != nullptr)
        m_Manager->RemoveView(*this);
}

void NetworkView::SetStateSynchronization(int mode)
{
    m_StateSynchronization = mode;
    if (IsAddedToManager())
        RegisterWithManager();
}

Component* NetworkView::GetObserved() const
{
    Object* object = DereferenceInstanceID(m_Observed.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Component::kClassID) ? static_cast<Component*>(object) : nullptr;
}

void NetworkView::SetObserved(Component* component)
{
    m_Observed = PPtr<Component>(component != nullptr ? component->GetInstanceID() : 0);
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = m_Manager != nullptr ? m_Manager : GetNetworkManagerPtr();
    if (manager == nullptr)
    {
        m_ViewID = viewID;
        return;
    }
    manager->LogFull("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                     viewID.ToString().c_str());
    if (manager->IsMine(viewID))
        m_OwnerAddress = manager->GetOwnAddress();
    else if (manager->IsServer())
        m_OwnerAddress = manager->GetPlayerAddress(manager->GetOwner(viewID));
    else
        m_OwnerAddress.binaryAddress = 0;
    m_Scope.assign(static_cast<size_t>(manager->GetPlayerSlotCount()), true);
    m_ViewID = viewID;
}

void NetworkView::SetupSceneViewID()
{
    // Scene ids are handed out while scenes are edited; a playing game keeps the stored ones.
    if (IsPlayModeActive())
        return;
    NetworkManager* manager = m_Manager != nullptr ? m_Manager : GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    if (m_ViewID == NetworkViewID{})
    {
        if (manager->GetDebugLevel() >= 1)
            LogFormatted(kLogLog, __FILE__, __LINE__, "%s", "Allocating scene view ID to new object");
        m_ViewID = manager->GetNextSceneViewID();
    }
    else
    {
        m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
    }
}

void NetworkView::SetScope(unsigned slot, bool inScope)
{
    NetworkManager* manager = m_Manager;
    if (slot < m_Scope.size())
    {
        m_Scope[slot] = inScope;
        if (manager != nullptr)
            manager->LogInfo("Scope index %d is now %s scope for %s", static_cast<int>(slot), inScope ? "in" : "out of",
                             m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.resize(slot + 1, false);
    m_Scope[slot] = inScope;
    if (manager != nullptr)
        manager->LogInfo("New scope index %d is now %s scope for %s", static_cast<int>(slot), inScope ? "in" : "out of",
                         m_ViewID.ToString().c_str());
}

bool NetworkView::CheckScope(unsigned slot)
{
    if (slot < m_Scope.size())
        return m_Scope[slot];
    SetScope(slot, true);
    return true;
}

void NetworkView::SetInitState(unsigned slot, bool sent)
{
    if (slot < m_InitState.size())
    {
        m_InitState[slot] = sent;
        if (m_Manager != nullptr)
            m_Manager->LogInfo("Initial state being sent to index %d", static_cast<int>(slot));
        return;
    }
    if (!sent)
        return;
    m_InitState.resize(slot + 1, false);
    m_InitState[slot] = true;
}

void NetworkView::ClearInitStateAndOwner()
{
    m_InitState.clear();
    m_OwnerAddress.binaryAddress = 0;
}

void NetworkView::GrowPlayerSlots(unsigned count)
{
    if (m_Scope.size() < count)
        m_Scope.resize(count, true);
    if (m_InitState.size() < count)
        m_InitState.resize(count, false);
}

bool NetworkView::PackState(BitStream& stream, std::vector<uint8_t>* deltaOut, const uint8_t* reference,
                            size_t referenceSize, uint8_t messageID)
{
    Component* observed = GetObserved();
    const ObservedKind kind = KindOf(observed);
    if (kind == ObservedKind::kNone)
        return false;
    if (kind == ObservedKind::kUnsupported)
    {
        if (m_Manager != nullptr)
            m_Manager->LogError("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                                GetClassNameOfObject(*observed));
        return false;
    }
    stream.Reset();
    StateMessageHeader header;
    header.id = messageID;
    header.timestamp = m_Manager != nullptr ? static_cast<int64_t>(m_Manager->GetTime()) : 0;
    header.viewID = m_ViewID;
    WriteStateMessageHeader(stream, header, false);
    NetworkStatePacker packer(stream, deltaOut, reference, referenceSize, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    if (!SerializeObserved(m_Manager, *observed, kind, packer, info))
        return false;
    return packer.HasChanged();
}

void NetworkView::Send(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = m_Manager;
    if (manager == nullptr)
        return;
    // Nothing below runs a script or changes the players, so the records are walked in place; each
    // one's sending groups are the ones its address would find.
    const std::vector<NetworkManager::PlayerRecord>& players = manager->GetPlayerRecords();
    std::vector<const NetworkManager::PlayerRecord*>& updates = manager->GetUpdateScratch();
    std::vector<const NetworkManager::PlayerRecord*>& initials = manager->GetInitialScratch();
    updates.clear();
    initials.clear();
    const uint32_t group = static_cast<uint32_t>(m_Group);
    for (const NetworkManager::PlayerRecord& player : players)
    {
        if (!manager->IsClient())
        {
            const bool addressed = broadcast ? player.address != target : player.address == target;
            if (!addressed || group >= 32 || (player.sendingGroups & (1u << group)) == 0)
                continue;
        }
        const unsigned slot = static_cast<unsigned>(player.slot);
        if (!CheckScope(slot))
            continue;
        if (GetInitState(slot))
        {
            updates.push_back(&player);
        }
        else
        {
            initials.push_back(&player);
            SetInitState(slot, true);
        }
    }
    BitStream& stream = manager->GetStateScratch();
    const char* broadcastText = broadcast ? "on" : "off";
    if (!updates.empty())
    {
        const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
        std::vector<uint8_t>& deltaOut = manager->GetDeltaScratch();
        deltaOut.clear();
        if (delta)
            deltaOut.reserve(m_LastSentState.size());
        const bool written = PackState(stream, delta ? &deltaOut : nullptr, delta ? m_LastSentState.data() : nullptr,
                                       delta ? m_LastSentState.size() : 0, kNetworkMessageStateUpdate);
        if (written)
        {
            const Reliability reliability = delta ? Reliability::kReliableOrdered : Reliability::kUnreliableSequenced;
            for (const NetworkManager::PlayerRecord* player : updates)
            {
                if (!manager->SendState(stream, *player, reliability))
                    manager->LogError(player->relayed ? "Failed to send relayed state update" : "Failed to send state update");
            }
            if (manager->GetDebugLevel() >= 2)
                manager->LogFull("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                                 m_ViewID.ToString().c_str());
            if (delta)
                m_LastSentState.swap(deltaOut);
        }
    }
    if (!initials.empty())
    {
        const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
        std::vector<uint8_t>& deltaOut = manager->GetDeltaScratch();
        deltaOut.clear();
        PackState(stream, delta ? &deltaOut : nullptr, nullptr, 0, kNetworkMessageStateInitial);
        for (const NetworkManager::PlayerRecord* player : initials)
        {
            if (!manager->SendState(stream, *player, Reliability::kReliableOrdered))
                manager->LogError(player->relayed ? "Failed to send relayed initial update" : "Failed to send initial update");
        }
        if (manager->GetDebugLevel() >= 2)
            manager->LogFull("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText,
                             m_ViewID.ToString().c_str());
        if (delta)
            m_LastSentState.swap(deltaOut);
    }
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = m_Manager;
    if (manager == nullptr)
        return;
    if (messageID == kNetworkMessageStateInitial)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (m_StateSynchronization == kReliableDeltaCompressed && !m_InitialStateReceived)
    {
        manager->LogError("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                          m_ViewID.ToString().c_str());
        return;
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    std::vector<uint8_t> deltaOut;
    NetworkStatePacker packer(stream, delta ? &deltaOut : nullptr, delta ? m_LastReceivedState.data() : nullptr,
                              delta ? m_LastReceivedState.size() : 0, true);
    Component* observed = GetObserved();
    const ObservedKind kind = KindOf(observed);
    if (kind == ObservedKind::kNone)
    {
        LogMessage("Receiving state for an object whose network view exists but the observed object no longer exists",
                   0, __FILE__, __LINE__, kLogLog, GetInstanceID(), 0, 0);
        return;
    }
    if (kind == ObservedKind::kUnsupported)
    {
        LogMessage("Network View synchronization error. Received packet but the observed class is not supported as a "
                   "synchronization type",
                   0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
        return;
    }
    SerializeObserved(manager, *observed, kind, packer, info);
    if (manager->GetDebugLevel() >= 2)
        manager->LogFull("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    if (delta)
        m_LastReceivedState = std::move(deltaOut);
}
