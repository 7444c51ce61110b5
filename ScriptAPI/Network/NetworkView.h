#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/ValueTypeSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The legacy networking's identities as scripts hold them: a view's network-wide id
// (MirelEngine.NetworkViewID), a connected peer by index (MirelEngine.NetworkPlayer), what came
// with a received message (MirelEngine.NetworkMessageInfo) and the view component itself
// (MirelEngine.NetworkView), found by its id. The three records cross into native code as plain
// copies of their fields. Main thread, like every script.
namespace MirelEngine
{

struct NetworkPlayer;
class NetworkView;

// Level prefix, number and kind (1 for a view placed in a scene, else allocated at run time); all
// zero is the unassigned id.
struct NetworkViewID
{
    MIREL_VALUE_TYPE(NetworkViewID, "MirelEngine", "NetworkViewID")
    MIREL_FIELD_F(int32_t, m_LevelPrefix, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_ID, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Type, Mirel::ScriptRuntime::kFieldPrivate);

    static NetworkViewID NetworkViewIDUnassigned()
    {
        NetworkViewID id{};
        s_GetUnassigned(Binding(id));
        return id;
    }
    // Whether the local player owns the id.
    bool NetworkViewIDIsMine() const { return s_IsMine(Binding(*this)) != 0; }
    NetworkPlayer NetworkViewIDOwner() const;
    // "SceneID: <id> Level Prefix: <prefix>" for a scene id, else "AllocatedID: <id>".
    Ref<System::String> NetworkViewIDToString() const { return Ref<System::String>(s_GetString(Binding(*this))); }
    bool NetworkViewIDEqualsObject(System::Object* other) const
    {
        const NetworkViewID* that = UnboxExactly<NetworkViewID>(other);
        return that != nullptr && NetworkViewIDEquals(*this, *that);
    }
    int32_t NetworkViewIDGetHashCode() const { return m_LevelPrefix ^ m_ID ^ m_Type; }

    static bool NetworkViewIDEquals(const NetworkViewID& lhs, const NetworkViewID& rhs)
    {
        return s_Compare(Binding(lhs), Binding(rhs)) != 0;
    }
    static bool NetworkViewIDNotEquals(const NetworkViewID& lhs, const NetworkViewID& rhs)
    {
        return !NetworkViewIDEquals(lhs, rhs);
    }

    using BindingID = Mirel::ScriptRuntime::BindingNetworkViewID;
    using BindingPlayer = Mirel::ScriptRuntime::BindingNetworkPlayer;
    static BindingID* Binding(NetworkViewID& id) { return BindingOf<BindingID>(id); }
    // The natives take every id by reference and read it only.
    static BindingID* Binding(const NetworkViewID& id) { return Binding(const_cast<NetworkViewID&>(id)); }

    MIREL_BOUND_MEMBER(s_GetUnassigned, void(BindingID*),
                       "MirelEngine.NetworkViewID::INTERNAL_get_unassigned(MirelEngine.NetworkViewID&)");
    MIREL_BOUND_MEMBER(s_IsMine, int32_t(BindingID*),
                       "MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(MirelEngine.NetworkViewID&)");
    MIREL_BOUND_MEMBER(s_GetOwner, void(BindingID*, BindingPlayer*),
                       "MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner(MirelEngine.NetworkViewID&,"
                       "MirelEngine.NetworkPlayer&)");
    MIREL_BOUND_MEMBER(s_GetString, System::String*(BindingID*),
                       "MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(MirelEngine.NetworkViewID&)");
    MIREL_BOUND_MEMBER(s_Compare, int32_t(BindingID*, BindingID*),
                       "MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(MirelEngine.NetworkViewID&,"
                       "MirelEngine.NetworkViewID&)");
};
MIREL_BINDING_SAME_SIZE(NetworkViewID, Mirel::ScriptRuntime::BindingNetworkViewID);
MIREL_BINDING_SAME_FIELD(NetworkViewID, m_LevelPrefix, Mirel::ScriptRuntime::BindingNetworkViewID, levelPrefix);
MIREL_BINDING_SAME_FIELD(NetworkViewID, m_ID, Mirel::ScriptRuntime::BindingNetworkViewID, id);
MIREL_BINDING_SAME_FIELD(NetworkViewID, m_Type, Mirel::ScriptRuntime::BindingNetworkViewID, type);

inline bool operator==(const NetworkViewID& lhs, const NetworkViewID& rhs)
{
    return NetworkViewID::NetworkViewIDEquals(lhs, rhs);
}
inline bool operator!=(const NetworkViewID& lhs, const NetworkViewID& rhs)
{
    return NetworkViewID::NetworkViewIDNotEquals(lhs, rhs);
}

// A peer by its player index; -1 is the unassigned player. The network manager keeps addresses
// only for remote players, so the local player's own values are asked of the local peer.
struct NetworkPlayer
{
    MIREL_VALUE_TYPE(NetworkPlayer, "MirelEngine", "NetworkPlayer")
    MIREL_FIELD_F(int32_t, index, Mirel::ScriptRuntime::kFieldPrivate);

    // No player is made from an address: logs an error and gives player 0.
    NetworkPlayer(Ref<System::String> ip, int32_t port);
    NetworkPlayer() = default;
    explicit NetworkPlayer(int32_t playerIndex) : index(playerIndex) {}

    Ref<System::String> NetworkPlayerIpAddress() const
    {
        return Ref<System::String>(IsLocal() ? s_GetLocalIP() : s_GetIPAddress(index));
    }
    int32_t NetworkPlayerPort() const { return IsLocal() ? s_GetLocalPort() : s_GetPort(index); }
    Ref<System::String> NetworkPlayerGuid() const
    {
        return Ref<System::String>(IsLocal() ? s_GetLocalGUID() : s_GetGUID(index));
    }
    static Ref<System::String> NetworkPlayerExternalIP() { return Ref<System::String>(s_GetExternalIP()); }
    static int32_t NetworkPlayerExternalPort() { return s_GetExternalPort(); }
    static NetworkPlayer NetworkPlayerUnassigned() { return NetworkPlayer(-1); }

    static bool NetworkPlayerEquals(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index == rhs.index; }
    static bool NetworkPlayerNotEquals(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index != rhs.index; }
    bool NetworkPlayerEqualsObject(System::Object* other) const
    {
        const NetworkPlayer* that = UnboxExactly<NetworkPlayer>(other);
        return that != nullptr && that->index == index;
    }
    int32_t NetworkPlayerGetHashCode() const { return index; }
    Ref<System::String> NetworkPlayerToString() const
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", index);
        return Ref<System::String>(System::String::New(text));
    }

    bool IsLocal() const { return index == s_GetPlayerIndex(); }

    MIREL_BOUND_MEMBER(s_GetIPAddress, System::String*(int32_t), "MirelEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetPort, int32_t(int32_t), "MirelEngine.NetworkPlayer::Internal_GetPort(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetExternalIP, System::String*(), "MirelEngine.NetworkPlayer::Internal_GetExternalIP()");
    MIREL_BOUND_MEMBER(s_GetExternalPort, int32_t(), "MirelEngine.NetworkPlayer::Internal_GetExternalPort()");
    MIREL_BOUND_MEMBER(s_GetLocalIP, System::String*(), "MirelEngine.NetworkPlayer::Internal_GetLocalIP()");
    MIREL_BOUND_MEMBER(s_GetLocalPort, int32_t(), "MirelEngine.NetworkPlayer::Internal_GetLocalPort()");
    MIREL_BOUND_MEMBER(s_GetPlayerIndex, int32_t(), "MirelEngine.NetworkPlayer::Internal_GetPlayerIndex()");
    MIREL_BOUND_MEMBER(s_GetGUID, System::String*(int32_t), "MirelEngine.NetworkPlayer::Internal_GetGUID(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetLocalGUID, System::String*(), "MirelEngine.NetworkPlayer::Internal_GetLocalGUID()");
};
MIREL_BINDING_SAME_SIZE(NetworkPlayer, Mirel::ScriptRuntime::BindingNetworkPlayer);

inline NetworkPlayer NetworkViewID::NetworkViewIDOwner() const
{
    NetworkPlayer owner;
    s_GetOwner(Binding(*this), BindingOf<BindingPlayer>(owner));
    return owner;
}

// The time stamp (seconds), sender and view id of a received message.
struct NetworkMessageInfo
{
    MIREL_VALUE_TYPE(NetworkMessageInfo, "MirelEngine", "NetworkMessageInfo")
    MIREL_FIELD_F(double, m_TimeStamp, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(NetworkPlayer, m_Sender, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(NetworkViewID, m_ViewID, Mirel::ScriptRuntime::kFieldPrivate);

    double NetworkMessageInfoTimestamp() const { return m_TimeStamp; }
    NetworkPlayer NetworkMessageInfoSender() const { return m_Sender; }
    // The view the message came for; a message without view logs an error and gives null.
    Ref<NetworkView> NetworkMessageInfoNetworkView() const;
    static Ref<NetworkView> NullNetworkView();

    MIREL_BOUND_MEMBER(s_NullNetworkView, System::Object*(), "MirelEngine.NetworkMessageInfo::NullNetworkView()");
};
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, m_ViewID) == 12);

// The component that ties a game object's state and remote calls to the network.
class NetworkView : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NetworkView, Behaviour, "MirelEngine", "NetworkView")
    NetworkView() {}

    // The view registered under the id, or null (the native side logs the miss).
    static Ref<NetworkView> NetworkViewFind(NetworkViewID viewID)
    {
        return Ref<NetworkView>::FromObject(s_Find(NetworkViewID::Binding(viewID)));
    }

    MIREL_BOUND_MEMBER(s_Find, System::Object*(Mirel::ScriptRuntime::BindingNetworkViewID*),
                       "MirelEngine.NetworkView::INTERNAL_CALL_Find(MirelEngine.NetworkViewID&)");
};

inline Ref<NetworkView> NetworkMessageInfo::NullNetworkView()
{
    return Ref<NetworkView>::FromObject(s_NullNetworkView());
}

} // namespace MirelEngine
