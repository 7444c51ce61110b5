#pragma once

#include "Platform/ScriptRuntime/System/ServerCertificateCheck.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"

#include <string_view>

// Installs, when it wakes up, the runtime's process-wide server-certificate check for the
// runtime's own web clients: a certificate passes only when the standard chain and host-name
// validation found no error, so a failed chain is never let through. Main thread.
namespace Game::Online
{

class MonoHttpsWorkaround final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MonoHttpsWorkaround, MirelEngine::MonoBehaviour, "Game.Online", "MonoHttpsWorkaround")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Tarnwell/Workarounds/MonoHttpsWorkaround">)

    void Awake() { System::Net::SetServerCertificateCheck(&AcceptServerCertificate); }
    MIREL_METHOD(Awake)

    static bool AcceptServerCertificate(std::string_view, System::Net::SslPolicyErrors errors)
    {
        return errors == System::Net::SslPolicyErrors::None;
    }
};

} // namespace Game::Online
