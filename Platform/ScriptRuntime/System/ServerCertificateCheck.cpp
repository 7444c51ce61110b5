/*
 * Holds one process-wide function pointer in an atomic and lets it, or the default rule, decide on
 * a server's certificate.
 */
#include "Platform/ScriptRuntime/System/ServerCertificateCheck.h"

#include <atomic>

namespace System::Net
{
namespace
{
std::atomic<ServerCertificateCheck> g_Check{nullptr};
} // namespace

void SetServerCertificateCheck(ServerCertificateCheck check)
{
    g_Check.store(check, std::memory_order_release);
}

ServerCertificateCheck GetServerCertificateCheck()
{
    return g_Check.load(std::memory_order_acquire);
}

bool CheckServerCertificate(std::string_view host, SslPolicyErrors errors)
{
    // Read once into a local, so that another thread clearing the check cannot put a null between
    // the test and the call.
    const ServerCertificateCheck check = GetServerCertificateCheck();
    if (check == nullptr)
        return errors == SslPolicyErrors::None;
    return check(host, errors);
}

} // namespace System::Net
