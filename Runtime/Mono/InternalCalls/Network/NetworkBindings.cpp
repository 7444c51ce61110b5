#include "Runtime/Mono/InternalCalls/Network/NetworkBindings.h"

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Network/Multiplayer/NetworkViewID.h"

#include <cstdint>
#include <string>

using Mirel::ScriptRuntime::BindingNetworkPlayer;
using Mirel::ScriptRuntime::BindingNetworkViewID;

namespace
{
ManagedString* NewString(const core::string& text)
{
    return ScriptingStringNewWithLength(text.data(), text.size());
}

NetworkViewID ToEngine(const BindingNetworkViewID* id)
{
    NetworkViewID engine;
    engine.levelPrefix = static_cast<uint32_t>(id->levelPrefix);
    engine.id = static_cast<uint32_t>(id->id);
    engine.type = static_cast<uint32_t>(id->type);
    return engine;
}

// --- NetworkPlayer -------------------------------------------------------------------------------

ManagedString* NetworkPlayer_Internal_GetIPAddress(int32_t index)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? NetworkPlayer::GetIPAddress(*manager, index) : core::string());
}

int32_t NetworkPlayer_Internal_GetPort(int32_t index)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? NetworkPlayer::GetPort(*manager, index) : 0;
}

ManagedString* NetworkPlayer_Internal_GetExternalIP()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? NetworkPlayer::GetExternalIP(*manager) : core::string());
}

int32_t NetworkPlayer_Internal_GetExternalPort()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? NetworkPlayer::GetExternalPort(*manager) : 0;
}

ManagedString* NetworkPlayer_Internal_GetLocalIP()
{
    return NewString(GetLocalIPAddress());
}

int32_t NetworkPlayer_Internal_GetLocalPort()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? NetworkPlayer::GetLocalPort(*manager) : 0;
}

int32_t NetworkPlayer_Internal_GetPlayerIndex()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? NetworkPlayer::GetPlayerIndex(*manager) : -1;
}

ManagedString* NetworkPlayer_Internal_GetGUID(int32_t index)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? NetworkPlayer::GetGUID(*manager, index) : core::string("0"));
}

ManagedString* NetworkPlayer_Internal_GetLocalGUID()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? NetworkPlayer::GetLocalGUID(*manager) : core::string());
}

// --- NetworkViewID, NetworkView, NetworkMessageInfo ----------------------------------------------

void NetworkViewID_INTERNAL_get_unassigned(BindingNetworkViewID* result)
{
    *result = BindingNetworkViewID{0, 0, 0};
}

int32_t NetworkViewID_INTERNAL_CALL_Internal_IsMine(BindingNetworkViewID* id)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return BoolToScriptingBool(manager != nullptr && manager->IsMine(ToEngine(id)));
}

void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(BindingNetworkViewID* id, BindingNetworkPlayer* owner)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    owner->index = manager != nullptr ? manager->GetOwner(ToEngine(id)) : -1;
}

ManagedString* NetworkViewID_INTERNAL_CALL_Internal_GetString(BindingNetworkViewID* id)
{
    return NewString(ToEngine(id).ToString());
}

int32_t NetworkViewID_INTERNAL_CALL_Internal_Compare(BindingNetworkViewID* a, BindingNetworkViewID* b)
{
    return BoolToScriptingBool(ToEngine(a) == ToEngine(b));
}

ManagedObject* NetworkView_INTERNAL_CALL_Find(BindingNetworkViewID* id)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    const NetworkViewID viewID = ToEngine(id);
    if (manager == nullptr)
    {
        MIREL_LOG_ERROR("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
        return nullptr;
    }
    NetworkView* view = manager->FindView(viewID);
    return view != nullptr ? ObjectToScriptingObject(view) : nullptr;
}

ManagedObject* NetworkMessageInfo_NullNetworkView()
{
    return nullptr;
}

// --- BitStream -----------------------------------------------------------------------------------

NetworkStatePacker& PackerOf(ManagedObject* self)
{
    return *GetPointerHolderNative<NetworkStatePacker>(&self, kBitStreamReleasedMessage);
}

// A read that ran past the incoming data gives zero in plain mode; in delta mode the packer has
// already put the previous state's value there.
template <class T>
void ZeroFailedRead(const NetworkStatePacker& packer, T& value)
{
    if (packer.IsReading() && !packer.IsReadOk() && !packer.IsDelta())
        value = T{};
}

int32_t BitStream_get_isReading(ManagedObject* self)
{
    return BoolToScriptingBool(PackerOf(self).IsReading());
}

int32_t BitStream_get_isWriting(ManagedObject* self)
{
    return BoolToScriptingBool(PackerOf(self).IsWriting());
}

void BitStream_Serializeb(ManagedObject* self, int32_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    bool bit = ScriptingBoolToBool(*value);
    packer.SerializeBool(bit);
    ZeroFailedRead(packer, bit);
    *value = BoolToScriptingBool(bit);
}

void BitStream_Serializec(ManagedObject* self, uint16_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    char low = static_cast<char>(*value & 0xFF);
    packer.SerializeChar(low);
    ZeroFailedRead(packer, low);
    if (packer.IsReading())
        *value = static_cast<uint16_t>((*value & 0xFF00) | static_cast<uint8_t>(low));
}

void BitStream_Serializes(ManagedObject* self, int16_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    packer.SerializeShort(*value);
    ZeroFailedRead(packer, *value);
}

void BitStream_Serializei(ManagedObject* self, int32_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    packer.SerializeInt(*value);
    ZeroFailedRead(packer, *value);
}

void BitStream_Serializef(ManagedObject* self, float* value, float maxDelta)
{
    NetworkStatePacker& packer = PackerOf(self);
    packer.SerializeFloat(*value, maxDelta);
    ZeroFailedRead(packer, *value);
}

void BitStream_INTERNAL_CALL_Serializeq(ManagedObject* self, Quaternionf* value, float maxDelta)
{
    NetworkStatePacker& packer = PackerOf(self);
    packer.SerializeQuaternion(*value, maxDelta);
    if (packer.IsReading() && !packer.IsReadOk() && !packer.IsDelta())
        *value = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

void BitStream_INTERNAL_CALL_Serializev(ManagedObject* self, Vector3f* value, float maxDelta)
{
    NetworkStatePacker& packer = PackerOf(self);
    packer.SerializeVector3(*value, maxDelta);
    if (packer.IsReading() && !packer.IsReadOk() && !packer.IsDelta())
        *value = Vector3f(0.0f, 0.0f, 0.0f);
}

void BitStream_INTERNAL_CALL_Serializen(ManagedObject* self, BindingNetworkViewID* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    NetworkViewID id = ToEngine(value);
    packer.SerializeNetworkViewID(id);
    ZeroFailedRead(packer, id);
    *value = BindingNetworkViewID{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                                  static_cast<int32_t>(id.type)};
}

void BitStream_Serialize(ManagedObject* self, ManagedString** value)
{
    NetworkStatePacker& packer = PackerOf(self);
    core::string text;
    if (packer.IsWriting())
    {
        const std::string utf8 = ScriptingStringToUTF8(*value);
        text.assign(utf8.data(), utf8.size());
    }
    // A string longer than the data that came, or than the packer's limit, is refused by the
    // packer and reads as the empty string here.
    packer.SerializeString(text);
    ZeroFailedRead(packer, text);
    if (packer.IsReading())
        *value = NewString(text);
}
} // namespace

void RegisterNetworkBindings()
{
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetIPAddress", &NetworkPlayer_Internal_GetIPAddress);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetPort", &NetworkPlayer_Internal_GetPort);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetExternalIP", &NetworkPlayer_Internal_GetExternalIP);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetExternalPort", &NetworkPlayer_Internal_GetExternalPort);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetLocalIP", &NetworkPlayer_Internal_GetLocalIP);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetLocalPort", &NetworkPlayer_Internal_GetLocalPort);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetPlayerIndex", &NetworkPlayer_Internal_GetPlayerIndex);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetGUID", &NetworkPlayer_Internal_GetGUID);
    RegisterInternalCall("MirelEngine.NetworkPlayer::Internal_GetLocalGUID", &NetworkPlayer_Internal_GetLocalGUID);
    RegisterInternalCall("MirelEngine.NetworkViewID::INTERNAL_get_unassigned", &NetworkViewID_INTERNAL_get_unassigned);
    RegisterInternalCall("MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine",
                         &NetworkViewID_INTERNAL_CALL_Internal_IsMine);
    RegisterInternalCall("MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
                         &NetworkViewID_INTERNAL_CALL_Internal_GetOwner);
    RegisterInternalCall("MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString",
                         &NetworkViewID_INTERNAL_CALL_Internal_GetString);
    RegisterInternalCall("MirelEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare",
                         &NetworkViewID_INTERNAL_CALL_Internal_Compare);
    RegisterInternalCall("MirelEngine.NetworkView::INTERNAL_CALL_Find", &NetworkView_INTERNAL_CALL_Find);
    RegisterInternalCall("MirelEngine.NetworkMessageInfo::NullNetworkView", &NetworkMessageInfo_NullNetworkView);
    RegisterInternalCall("MirelEngine.BitStream::get_isReading", &BitStream_get_isReading);
    RegisterInternalCall("MirelEngine.BitStream::get_isWriting", &BitStream_get_isWriting);
    RegisterInternalCall("MirelEngine.BitStream::Serializeb", &BitStream_Serializeb);
    RegisterInternalCall("MirelEngine.BitStream::Serializec", &BitStream_Serializec);
    RegisterInternalCall("MirelEngine.BitStream::Serializes", &BitStream_Serializes);
    RegisterInternalCall("MirelEngine.BitStream::Serializei", &BitStream_Serializei);
    RegisterInternalCall("MirelEngine.BitStream::Serializef", &BitStream_Serializef);
    RegisterInternalCall("MirelEngine.BitStream::INTERNAL_CALL_Serializeq",
                         ScriptingNative<&BitStream_INTERNAL_CALL_Serializeq>);
    RegisterInternalCall("MirelEngine.BitStream::INTERNAL_CALL_Serializev",
                         ScriptingNative<&BitStream_INTERNAL_CALL_Serializev>);
    RegisterInternalCall("MirelEngine.BitStream::INTERNAL_CALL_Serializen", &BitStream_INTERNAL_CALL_Serializen);
    RegisterInternalCall("MirelEngine.BitStream::Serialize", &BitStream_Serialize);
}
