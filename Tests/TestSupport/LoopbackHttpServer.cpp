/*
 * Answers HTTP requests on a loopback port, over TLS with a freshly made certificate when asked.
 * The constructor binds the socket and starts one thread, which takes connections one after
 * another, records each parsed request under m_Lock and sends what the handler returns. The
 * handler therefore runs on the server's thread, and a slow reply holds up the next client.
 * Setting m_Stop ends the waits and loops, and the destructor joins the thread before it closes
 * the listener.
 */
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

void AddExtension(X509* certificate, int id, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject here. The "hash" key identifier is computed from
    // its public key, so the key must be set before that extension is added.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    if (extension == nullptr)
        throw std::runtime_error("test certificate extension");
    // The certificate stores a copy, so the extension is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}
} // namespace

struct LoopbackHttpServer::Tls
{
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

// Gives the first field of that name as a pointer into headers, valid only while the request and
// its list stay unchanged. Null means the field is absent; an empty value is still a non-null
// result.
const std::string* LoopbackHttpServer::Request::FindHeader(const std::string& name) const
{
    for (const auto& field : headers)
    {
        if (SameIgnoringCase(field.first, name))
            return &field.second;
    }
    return nullptr;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Make(int status, const std::string& reason,
                                                   const std::vector<std::pair<std::string, std::string>>& fields,
                                                   std::string body)
{
    Reply reply;
    reply.head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& field : fields)
        reply.head += field.first + ": " + field.second + "\r\n";
    // The length comes from the body, so callers leave it out of fields: a body of "hi" gives
    // "Content-Length: 2". ServeConnection answers one request per connection, hence "Connection:
    // close".
    reply.head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    reply.body = std::make_shared<const std::string>(std::move(body));
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, Options options)
    : m_Handler(std::move(handler))
    , m_Options(options)
{
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_Listener, 16) != 0)
        throw std::runtime_error("loopback server: no socket");
    socklen_t length = sizeof(address);
    ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);

    if (m_Options.tls)
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char folder[] = "/tmp/mirel-loopback-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            throw std::runtime_error("loopback server: no folder");
        m_Folder = folder;
        m_CertificateFile = m_Folder + "/authority.pem";
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        // The version field counts from zero: 2 means X.509 v3, the version that carries
        // extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name and the key signs its own certificate, so the file
        // written below can serve a client as the authority to trust.
        X509_set_issuer_name(certificate, name);
        AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
        AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(certificate, NID_subject_key_identifier, "hash");
        // The signature covers the names, dates, key and extensions, so signing comes after all of
        // them.
        X509_sign(certificate, key, EVP_sha256());
        FILE* file = std::fopen(m_CertificateFile.c_str(), "w");
        PEM_write_X509(file, certificate);
        std::fclose(file);
        m_Tls = std::make_unique<Tls>();
        m_Tls->context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_Tls->context, certificate);
        SSL_CTX_use_PrivateKey(m_Tls->context, key);
        // The context holds its own references to both; these calls drop only the local ones.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    // Started last, since Serve reads the listener, the options and m_Tls.
    m_Thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_Stop.store(true);
    // Serve sees the flag after at most one 50 ms poll when idle. The listener stays open until
    // the thread has ended.
    m_Thread.join();
    ::close(m_Listener);
    // The file goes first, as rmdir removes only an empty folder.
    if (!m_CertificateFile.empty())
        std::remove(m_CertificateFile.c_str());
    if (!m_Folder.empty())
        ::rmdir(m_Folder.c_str());
}

std::string LoopbackHttpServer::BaseUrl() const
{
    return std::string(m_Options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const
{
    // Returns a copy, since the server thread may append meanwhile. A request is listed before its
    // handler runs, so it can appear here while its reply is still pending.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

void LoopbackHttpServer::Serve()
{
    // The lifetime counts from the start of the thread; the member lets endless replies observe
    // the same limit.
    m_Deadline = std::chrono::steady_clock::now() + m_Options.lifetime;
    const auto deadline = m_Deadline;
    int served = 0;
    while (!m_Stop.load() && served < m_Options.maxRequests && std::chrono::steady_clock::now() < deadline)
    {
        pollfd waiting = {m_Listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int socket = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Counts connections, not requests: a failed handshake uses up one of maxRequests too.
        ++served;
        ServeConnection(socket);
        ::close(socket);
    }
}

void LoopbackHttpServer::ServeConnection(int socket)
{
    // The limit applies to each single receive or send, so a silent client cannot hold the only
    // thread in one call for more than five seconds.
    timeval timeout = {5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    SSL* tls = nullptr;
    if (m_Tls)
    {
        tls = SSL_new(m_Tls->context);
        SSL_set_fd(tls, socket);
        if (SSL_accept(tls) != 1)
        {
            SSL_free(tls);
            return;
        }
    }
    auto receive = [&](char* buffer, size_t size) -> long {
        if (tls != nullptr)
            return SSL_read(tls, buffer, static_cast<int>(size));
        return ::recv(socket, buffer, size, 0);
    };
    // Repeats until everything is written, as one call may take only part. False means a write
    // failed; a stop ends the loop with true, so the endless reply checks m_Stop itself.
    auto send = [&](const char* bytes, size_t size) {
        while (size > 0 && !m_Stop.load())
        {
            const long sent = tls != nullptr ? SSL_write(tls, bytes, static_cast<int>(std::min<size_t>(size, 1 << 20)))
                                             : ::send(socket, bytes, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    };

    std::string text;
    char buffer[16384];
    size_t headEnd;
    // Reads up to the blank line that ends the head. The last read may bring the start of the body
    // along, which is kept in text.
    while ((headEnd = text.find("\r\n\r\n")) == std::string::npos)
    {
        const long got = receive(buffer, sizeof(buffer));
        if (got <= 0 || text.size() > (1 << 20))
        {
            SSL_free(tls);
            return;
        }
        text.append(buffer, static_cast<size_t>(got));
        // A TLS handshake on the plain server: closing at once fails the client's handshake.
        if (tls == nullptr && text[0] == '\x16')
            return;
    }
    Request request;
    size_t lineStart = 0;
    bool first = true;
    while (lineStart < headEnd)
    {
        // Always found: the last line's break is the one at headEnd, after which lineStart is
        // headEnd + 2 and the loop ends.
        const size_t lineEnd = text.find("\r\n", lineStart);
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first)
        {
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving "GET" and the 6 - 3 - 1 = 2
            // characters "/a".
            const size_t space = line.find(' ');
            const size_t space2 = line.find(' ', space + 1);
            request.method = line.substr(0, space);
            request.target = line.substr(space + 1, space2 - space - 1);
            first = false;
            continue;
        }
        const size_t colon = line.find(':');
        std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        // For a value of spaces only, find_first_not_of gives npos and the erase empties it.
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = text.substr(headEnd + 4);
    if (const std::string* length = request.FindHeader("Content-Length"))
    {
        const size_t wanted = std::strtoul(length->c_str(), nullptr, 10);
        // Asks for no more than is still wanted. A client that stops early leaves a shorter body,
        // which is still recorded and handled.
        while (request.body.size() < wanted)
        {
            const long got = receive(buffer, std::min(sizeof(buffer), wanted - request.body.size()));
            if (got <= 0)
                break;
            request.body.append(buffer, static_cast<size_t>(got));
        }
    }
    {
        // The lock is released before the handler is called, so the handler may itself call
        // Requests().
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Requests.push_back(request);
    }
    const Reply reply = m_Handler(request);
    send(reply.head.data(), reply.head.size());
    if (reply.pauseBeforeBody.count() > 0)
    {
        // Sleeps in 5 ms steps so that a stop cuts the pause short.
        const auto until = std::chrono::steady_clock::now() + reply.pauseBeforeBody;
        while (!m_Stop.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reply.body && reply.endless && !reply.body->empty())
    {
        // Only while the client is there: a write after it went would raise SIGPIPE under TLS.
        const bool trickle = reply.trickle.count() > 0;
        for (size_t at = 0; !m_Stop.load() && std::chrono::steady_clock::now() < m_Deadline; ++at)
        {
            pollfd gone = {socket, POLLIN | POLLRDHUP, 0};
            // The timeout doubles as the pause between trickled bytes, and is 0 without trickle.
            // Any event, even more data from the client, ends the reply.
            if (::poll(&gone, 1, static_cast<int>(reply.trickle.count())) != 0)
                break;
            // A trickle sends one byte a turn and wraps round: with "abc", turn 4 sends index 4 %
            // 3 = 1, "b". Otherwise each turn sends the whole body.
            if (!(trickle ? send(reply.body->data() + at % reply.body->size(), 1)
                          : send(reply.body->data(), reply.body->size())))
                break;
        }
    }
    else if (reply.body)
        send(reply.body->data(), reply.body->size());
    if (tls != nullptr)
    {
        // Sends the TLS closing alert while the socket is still open; Serve closes it after the
        // return.
        SSL_shutdown(tls);
        SSL_free(tls);
    }
}
