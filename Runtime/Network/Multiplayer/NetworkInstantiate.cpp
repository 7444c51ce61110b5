// The engine's reserved calls that create and destroy objects over the network: a copy of a
// prefab everywhere with the view ids its creator chose, and the destruction of a view's game
// object everywhere. A server takes either only from the player that owns the view ids it names.
#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DuplicateObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <vector>

using Mirel::Net::BitStream;
using Mirel::Net::RpcParameters;
using Mirel::Net::SystemAddress;

namespace
{
BitStream ParametersOf(const RpcParameters& parameters)
{
    return BitStream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, parameters.numberOfBitsOfData);
}

// The views of the object and below in the walk's order: each game object's components in order,
// then its children in order.
void CollectViews(GameObject& gameObject, std::vector<NetworkView*>& views)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (IsDerivedFrom(component, NetworkView::kClassID))
            views.push_back(static_cast<NetworkView*>(&component));
    }
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            CollectViews(transform->GetChild(i).GetGameObject(), views);
    }
}

// An instantiation call as read: its fields, and its view ids on the stack while they take less
// than 2000 bytes, else on the heap.
class InstantiateRecord
{
public:
    static constexpr uint32_t kStackViewIDs = 165;

    bool Read(BitStream& stream)
    {
        if (!ReadInstantiateRPCFields(stream, fields, count))
            return false;
        ids = m_Stack;
        if (count > kStackViewIDs)
        {
            m_Heap.resize(count);
            ids = m_Heap.data();
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!NetworkViewID::Read(ids[i], stream))
                return false;
        }
        return true;
    }

    InstantiateRPCArguments fields;
    NetworkViewID* ids = nullptr;
    uint32_t count = 0;

private:
    NetworkViewID m_Stack[kStackViewIDs];
    std::vector<NetworkViewID> m_Heap;
};
static_assert(sizeof(NetworkViewID) * InstantiateRecord::kStackViewIDs < 2000);

// Where a call places its copy: a finite position and a finite rotation of some length.
bool HasUsablePlacement(const InstantiateRPCArguments& arguments)
{
    return AllFinite(arguments.position, 3) && IsUsableRotation(arguments.rotation);
}

// The views made here register with the manager that made them, whichever holds the global slot.
class ScopedNetworkManagerSlot
{
public:
    explicit ScopedNetworkManagerSlot(NetworkManager& manager) : m_Previous(GetGlobalManager(kManagerNetworkManager))
    {
        SetGlobalManager(kManagerNetworkManager, &manager);
    }
    ~ScopedNetworkManagerSlot() { SetGlobalManager(kManagerNetworkManager, m_Previous); }
    ScopedNetworkManagerSlot(const ScopedNetworkManagerSlot&) = delete;
    ScopedNetworkManagerSlot& operator=(const ScopedNetworkManagerSlot&) = delete;

private:
    Object* m_Previous;
};
} // namespace

void NetworkManager::OnNetworkInstantiate(RpcParameters& parameters)
{
    NetworkManager* manager = FromParameters(parameters);
    if (manager == nullptr)
        return;
    BitStream stream = ParametersOf(parameters);
    uint32_t group = 0;
    PlayerRecord* player = manager->FindPlayer(parameters.sender);
    if (!stream.ReadUInt32(group) || player == nullptr || group >= 32 || (player->receivingGroups & (1u << group)) == 0)
    {
        manager->LogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (manager->IsServer())
    {
        // Every id the call hands out must come from the sender's own batches.
        stream.ResetReadPointer();
        InstantiateRecord record;
        if (!record.Read(stream))
        {
            manager->LogRefused(parameters.sender, kRefusedInstantiate,
                                "Network.Instantiate from player %d could not be read and was refused", player->playerIndex);
            return;
        }
        for (uint32_t i = 0; i < record.count; ++i)
        {
            const NetworkViewID& viewID = record.ids[i];
            if (viewID.type != NetworkViewID::kAllocated || manager->GetOwner(viewID) != player->playerIndex)
            {
                manager->LogRefused(parameters.sender, kRefusedInstantiate,
                                    "Network.Instantiate from player %d with view ID '%s', which it does not own, was refused",
                                    player->playerIndex, viewID.ToString().c_str());
                return;
            }
        }
        if (!HasUsablePlacement(record.fields))
        {
            manager->LogRefused(parameters.sender, kRefusedInstantiate,
                                "Network.Instantiate from player %d with a position or rotation that is not finite, or a "
                                "zero rotation, was refused",
                                player->playerIndex);
            return;
        }
        // Every instantiation is kept for later joiners: one the buffer cannot keep is not made.
        const int index = player->playerIndex;
        if (index != manager->GetPlayerID() &&
            (manager->CountInstantiatedObjects(index) >= kMaxInstantiatedObjectsPerPlayer ||
             manager->CountInstantiatedObjects() >= kMaxInstantiatedObjects))
        {
            manager->LogRefusalOnce(
                *player, kLimitObjects,
                "Player %d has made as many live objects by Network.Instantiate as it may; further ones are refused",
                index);
            return;
        }
        // Its copies reach every receiver however far behind, so their bytes count as a relayed call's.
        if (!manager->AdmitRelay(parameters.sender, stream.GetNumberOfBytesUsed(),
                                 manager->CountRelayReceivers(parameters.sender, group), "__RPCNetworkInstantiate") ||
            !manager->AdmitBufferedCall(parameters.sender, stream.GetNumberOfBytesUsed(), "__RPCNetworkInstantiate"))
            return;
    }
    stream.ResetReadPointer();
    // The scripts that hear of the new object may change the players: the index is kept, not the record.
    const int senderIndex = player->playerIndex;
    GameObject* made = manager->Instantiate(stream, parameters.sender, parameters.remoteTimestamp);
    if (made != nullptr && manager->IsServer())
        manager->m_InstantiatedObjects[senderIndex].push_back(made->GetInstanceID());
    stream.ResetReadPointer();
    manager->RelayRPC("__RPCNetworkInstantiate", 6, NetworkViewID{}, group, parameters.remoteTimestamp,
                      parameters.sender, stream, RelayedCopy::kState);
}

GameObject* NetworkManager::Instantiate(BitStream& parameters, const SystemAddress& sender, uint64_t timestamp)
{
    InstantiateRecord record;
    if (!record.Read(parameters))
    {
        LogError("Network.Instantiate received a call it could not read");
        return nullptr;
    }
    const InstantiateRPCArguments& arguments = record.fields;
    if (!HasUsablePlacement(arguments))
    {
        LogError("Network.Instantiate with a position or rotation that is not finite, or a zero rotation, was ignored");
        return nullptr;
    }
    GUID guid;
    for (int i = 0; i < 4; ++i)
        guid.data[i] = arguments.prefabGuid[i];
    const auto entry = m_AssetToPrefab.find(guid);
    if (entry == m_AssetToPrefab.end())
    {
        LogError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Object* asset = DereferenceInstanceID(entry->second.GetInstanceID());
    if (asset == nullptr || !IsDerivedFrom(*asset, GameObject::kClassID))
    {
        LogError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    GameObject& prefab = static_cast<GameObject&>(*asset);
    Object* source = &prefab;
    if (arguments.componentIndex != 255)
    {
        if (arguments.componentIndex >= prefab.GetComponentCount())
        {
            LogError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab.GetComponentAtIndex(arguments.componentIndex);
    }
    const ScopedNetworkManagerSlot slot(*this);
    DuplicateIdTable table(kMemTempAlloc);
    Object* clone = DuplicateObjectPlaced(
        *source, Vector3f(arguments.position[0], arguments.position[1], arguments.position[2]),
        Quaternionf(arguments.rotation[0], arguments.rotation[1], arguments.rotation[2], arguments.rotation[3]), table);
    if (clone == nullptr)
        return nullptr;
    GameObject& root = IsDerivedFrom(*clone, GameObject::kClassID) ? static_cast<GameObject&>(*clone)
                                                                    : static_cast<Component*>(clone)->GetGameObject();
    std::vector<NetworkView*> views;
    CollectViews(root, views);
    const size_t assigned = views.size() < record.count ? views.size() : record.count;
    for (size_t i = 0; i < assigned; ++i)
        views[i]->SetViewID(record.ids[i]);
    if (views.size() != record.count)
        LogError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeDuplicates(table);
    NetworkMessageInfo info;
    info.timestamp = static_cast<double>(timestamp) / 1000.0;
    info.sender = GetPlayerIndex(sender);
    if (const auto hook = GetNetworkScriptHooks().networkInstantiate)
        hook(root, info);
    return &root;
}

void NetworkManager::OnNetworkDestroy(RpcParameters& parameters)
{
    NetworkManager* manager = FromParameters(parameters);
    if (manager == nullptr)
        return;
    BitStream stream = ParametersOf(parameters);
    NetworkViewID viewID;
    if (!NetworkViewID::Read(viewID, stream))
    {
        manager->LogRefused(parameters.sender, kRefusedDestroy, "Network.Destroy received a call it could not read");
        return;
    }
    manager->LogFull("Network destroying view ID '%s'", viewID.ToString().c_str());
    if (manager->IsServer())
    {
        // Only the owner of a view destroys it through the server.
        const int sender = manager->GetPlayerIndex(parameters.sender);
        if (sender < 0 || manager->GetOwner(viewID) != sender)
        {
            manager->LogRefused(parameters.sender, kRefusedDestroy,
                                "Network.Destroy from player %d of view '%s', which it does not own, was refused", sender,
                                viewID.ToString().c_str());
            return;
        }
    }
    else if (manager->FindPlayer(parameters.sender) == nullptr)
    {
        // A client's only player is its server; its peer's other connections are no part of the game.
        manager->LogRefused(parameters.sender, kRefusedDestroy,
                            "Network.Destroy from %s, which is not this client's server, was refused",
                            parameters.sender.ToString().c_str());
        return;
    }
    // A server's lookup for a player logs nothing of its own: the refusal below is logged once per sender.
    NetworkView* view = manager->IsServer() ? manager->LookUpView(viewID) : manager->FindView(viewID);
    const uint32_t group = view != nullptr ? static_cast<uint32_t>(view->GetGroup()) : 0;
    // What the server passes on to every player counts against the owner's relay allowance. A
    // destroy of a view that is here removes what every player holds, so it runs and is passed on
    // whatever the allowance, which then owes it; one of a view that is not here only costs.
    if (manager->IsServer() &&
        !manager->AdmitRelay(parameters.sender, stream.GetNumberOfBytesUsed(),
                             manager->CountRelayReceivers(parameters.sender, group), "__RPCNetworkDestroy",
                             view != nullptr))
        return;
    if (view != nullptr)
    {
        GameObject& gameObject = view->GetGameObject();
        if (const auto destroy = GetNetworkScriptHooks().destroy)
            destroy(gameObject);
        else
            DestroyObjectHighLevel(&gameObject);
    }
    else
    {
        manager->LogRefused(parameters.sender, kRefusedDestroy,
                            "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                            viewID.ToString().c_str());
    }
    if (manager->IsServer())
    {
        stream.ResetReadPointer();
        manager->SendRPCToPlayers("__RPCNetworkDestroy", stream, parameters.sender, nullptr, group,
                                  RelayedCopy::kState);
    }
}

void NetworkManager::ForgetLeftPlayer(int playerIndex, const SystemAddress& address)
{
    if (!IsServer())
        return;
    // Kept, what players who left made would fill the totals of all players, and one who joins
    // again and again would lock every other player out; a game's own disconnect handler removes
    // the same.
    RemoveRPCs(playerIndex, NetworkViewID{}, ~0u);
    std::vector<NetworkViewID> going;
    const auto made = m_InstantiatedObjects.find(playerIndex);
    if (made != m_InstantiatedObjects.end())
    {
        const std::vector<InstanceID> roots = std::move(made->second);
        m_InstantiatedObjects.erase(made);
        int destroyed = 0;
        for (const InstanceID id : roots)
        {
            Object* object = FindObjectInInstanceIDMap(id);
            if (object == nullptr || !IsDerivedFrom(*object, GameObject::kClassID))
                continue;
            GameObject& root = static_cast<GameObject&>(*object);
            // A view given an id that another player owns (its object handed over) stays, and so
            // does every object above it: only what is still wholly the leaver's goes. A view the
            // instantiation gave no id was never handed over.
            const auto handedOver = [this, playerIndex](const NetworkView* view)
            { return view->GetViewID() != NetworkViewID{} && GetOwner(view->GetViewID()) != playerIndex; };
            const auto leavers = [&handedOver](const std::vector<NetworkView*>& list)
            { return std::none_of(list.begin(), list.end(), handedOver); };
            std::vector<GameObject*> doomed;
            std::vector<NetworkView*> views;
            CollectViews(root, views);
            std::vector<NetworkView*> goingViews;
            if (leavers(views))
            {
                doomed.push_back(&root);
                goingViews = views;
            }
            else
            {
                for (NetworkView* view : views)
                {
                    if (handedOver(view) || std::find(goingViews.begin(), goingViews.end(), view) != goingViews.end())
                        continue;
                    std::vector<NetworkView*> below;
                    CollectViews(view->GetGameObject(), below);
                    if (!leavers(below))
                        continue;
                    doomed.push_back(&view->GetGameObject());
                    goingViews.insert(goingViews.end(), below.begin(), below.end());
                }
            }
            for (const NetworkView* view : goingViews)
            {
                BitStream destroy;
                if (!NetworkViewID::Write(view->GetViewID(), destroy))
                    continue;
                SendRPCToPlayers("__RPCNetworkDestroy", destroy, address, nullptr, static_cast<uint32_t>(view->GetGroup()),
                                 RelayedCopy::kState);
                going.push_back(view->GetViewID());
            }
            for (GameObject* gameObject : doomed)
            {
                if (const auto destroy = GetNetworkScriptHooks().destroy)
                    destroy(*gameObject);
                else
                    DestroyObjectHighLevel(gameObject);
                ++destroyed;
            }
        }
        LogInfo("The %d objects that player %d made by Network.Instantiate were destroyed as it left", destroyed,
                playerIndex);
    }
    GiveBackViewIDBatches(playerIndex, going);
}

size_t NetworkManager::CountInstantiatedObjects(int playerIndex)
{
    const auto found = m_InstantiatedObjects.find(playerIndex);
    if (found == m_InstantiatedObjects.end())
        return 0;
    std::vector<InstanceID>& made = found->second;
    made.erase(std::remove_if(made.begin(), made.end(), [](InstanceID id) { return FindObjectInInstanceIDMap(id) == nullptr; }),
               made.end());
    const size_t count = made.size();
    // A player with none left has no entry, so that players who come and go leave nothing behind.
    if (count == 0)
        m_InstantiatedObjects.erase(found);
    return count;
}

size_t NetworkManager::CountInstantiatedObjects()
{
    size_t recorded = 0;
    for (const auto& entry : m_InstantiatedObjects)
        recorded += entry.second.size();
    if (recorded < kMaxInstantiatedObjects)
        return recorded;
    // Only at the limit are the destroyed ones looked for.
    size_t live = 0;
    std::vector<int> players;
    for (const auto& entry : m_InstantiatedObjects)
        players.push_back(entry.first);
    for (const int player : players)
        live += CountInstantiatedObjects(player);
    return live;
}
