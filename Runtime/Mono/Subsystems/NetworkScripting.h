#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"

#include <cstddef>
#include <cstdint>

// The script side of the legacy network views: remote calls invoked on the script components of a
// view's game object with their arguments decoded by the methods' declared parameter types, a
// script's "OnSerializeNetworkView", "OnNetworkInstantiate", and a script's destroy. Installed with
// the script component's class; main thread.

class MonoBehaviour;

namespace Mirel::ScriptRuntime
{
struct MethodRecord;
}

// The value-type layouts the managed NetworkPlayer, NetworkViewID and NetworkMessageInfo share
// with these calls.
struct ScriptNetworkPlayer
{
    int32_t index = -1;
};
struct ScriptNetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = 0;
};
struct ScriptNetworkMessageInfo
{
    double timestamp = -1.0;
    ScriptNetworkPlayer sender;
    ScriptNetworkViewID viewID;
};
MIREL_BINDING_SAME_SIZE(ScriptNetworkPlayer, Mirel::ScriptRuntime::BindingNetworkPlayer);
MIREL_BINDING_SAME_FIELD(ScriptNetworkPlayer, index, Mirel::ScriptRuntime::BindingNetworkPlayer, index);
MIREL_BINDING_SAME_SIZE(ScriptNetworkViewID, Mirel::ScriptRuntime::BindingNetworkViewID);
MIREL_BINDING_SAME_FIELD(ScriptNetworkViewID, levelPrefix, Mirel::ScriptRuntime::BindingNetworkViewID, levelPrefix);
MIREL_BINDING_SAME_FIELD(ScriptNetworkViewID, id, Mirel::ScriptRuntime::BindingNetworkViewID, id);
MIREL_BINDING_SAME_FIELD(ScriptNetworkViewID, type, Mirel::ScriptRuntime::BindingNetworkViewID, type);
static_assert(sizeof(ScriptNetworkMessageInfo) == 24 && offsetof(ScriptNetworkMessageInfo, viewID) == 12);

enum class RPCMethodLookup
{
    kNotHere,
    kFound,
    kFailed,
};

// Installs the calls with the network views and the RPC names with the script class records.
void InstallNetworkScripting();

// The method of the name on the script: absent, found with the RPC attribute, or a failure that
// ends the call (logged).
RPCMethodLookup FindRPCMethod(MonoBehaviour& script, const char* name, Mirel::ScriptRuntime::MethodRecord*& method,
                              NetworkView& view);
// Decodes one argument per declared parameter and invokes the method; false on a mismatch (logged)
// or an exception.
bool UnpackAndInvokeRPC(MonoBehaviour& script, Mirel::ScriptRuntime::MethodRecord* method, Mirel::Net::BitStream& stream,
                        const NetworkMessageInfo& info, InstanceID viewInstanceID);
void CallRPCOnScripts(NetworkView& view, const char* name, Mirel::Net::BitStream& stream, const NetworkMessageInfo& info);
