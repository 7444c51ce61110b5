#pragma once

#include <cstdint>
#include <string_view>

// The runtime's process-wide check of a server's certificate, which its own web clients ask once
// the standard chain and host-name validation has run: the errors that validation found, and the
// installed check's verdict. With no check installed, a certificate is accepted only without
// errors. Installing is any thread; the last installed check holds.
namespace System::Net
{

enum class SslPolicyErrors : int32_t
{
    None = 0,
    RemoteCertificateNotAvailable = 1,
    RemoteCertificateNameMismatch = 2,
    RemoteCertificateChainErrors = 4,
};

constexpr SslPolicyErrors operator|(SslPolicyErrors a, SslPolicyErrors b)
{
    return static_cast<SslPolicyErrors>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

using ServerCertificateCheck = bool (*)(std::string_view host, SslPolicyErrors errors);

void SetServerCertificateCheck(ServerCertificateCheck check);
ServerCertificateCheck GetServerCertificateCheck();
// The verdict for one server's certificate.
bool CheckServerCertificate(std::string_view host, SslPolicyErrors errors);

} // namespace System::Net
