/*
 * Holds the out-of-line parts of the networking records: misuse from a script is logged and
 * answered with a fallback value, while marshalling a HostData raises.
 */
#include "ScriptAPI/Network/NetworkView.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Network/HostData.h"

namespace MirelEngine
{
namespace
{
void LogScriptError(const char* text)
{
    Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text)));
}
} // namespace

NetworkPlayer::NetworkPlayer(Ref<System::String>, int32_t)
{
    LogScriptError("A NetworkPlayer cannot be made from an address and a port; use the players the network gives.");
    // Player 0, not the unassigned -1; both arguments are ignored.
    index = 0;
}

Ref<NetworkView> NetworkMessageInfo::NetworkMessageInfoNetworkView() const
{
    // Checked before the lookup, so an unassigned id gets this explanation and never reaches
    // NetworkViewFind.
    if (NetworkViewID::NetworkViewIDEquals(m_ViewID, NetworkViewID::NetworkViewIDUnassigned()))
    {
        LogScriptError("No NetworkView is assigned to this NetworkMessageInfo object. Note that this is expected in "
                       "OnNetworkInstantiate().");
        return NullNetworkView();
    }
    return NetworkView::NetworkViewFind(m_ViewID);
}

void HostData::MarshalForPlatformCall(MarshalDirection)
{
    // Both directions fail alike, so the parameter stays unnamed.
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "Cannot marshal field 'm_IP' of type 'HostData'.");
}

} // namespace MirelEngine
