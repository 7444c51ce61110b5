#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the tests and benchmarks of the web connections, plain
// or over TLS with a certificate made when it starts (its own authority, written to a file that
// the client is told to trust). It serves one connection at a time, one request per connection,
// and stops after maxRequests requests or once its lifetime is over, whichever comes first, so a
// test that goes wrong cannot leave it serving. Every request is recorded as it came.
class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first field of that name (ignoring case), or null.
        const std::string* FindHeader(const std::string& name) const;
    };

    // The bytes of an answer: the head as written (status line and fields, the handler's own
    // text, malformed on purpose if it likes), then the body, sent in large writes. A pause before
    // the body holds the connection open. An endless body is sent over and over until the client
    // closes the connection or the server's lifetime is over; with a trickle, one byte at that
    // interval.
    struct Reply
    {
        std::string head;
        std::shared_ptr<const std::string> body;
        std::chrono::milliseconds pauseBeforeBody{0};
        bool endless = false;
        std::chrono::milliseconds trickle{0};
    };
    using Handler = std::function<Reply(const Request&)>;

    struct Options
    {
        bool tls = false;
        int maxRequests = 64;
        std::chrono::seconds lifetime{60};
    };

    LoopbackHttpServer(Handler handler, Options options);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string BaseUrl() const;
    int Port() const { return m_Port; }
    // The certificate of the server's authority (PEM); empty without TLS.
    const std::string& CertificateFile() const { return m_CertificateFile; }
    std::vector<Request> Requests() const;

    // A complete answer with a Content-Length and "Connection: close"; extra fields are written
    // as given, after the status line.
    static Reply Make(int status, const std::string& reason, const std::vector<std::pair<std::string, std::string>>& fields,
                      std::string body);

private:
    struct Tls;
    void Serve();
    void ServeConnection(int socket);

    Handler m_Handler;
    Options m_Options;
    int m_Listener = -1;
    int m_Port = 0;
    std::string m_Folder;
    std::string m_CertificateFile;
    std::unique_ptr<Tls> m_Tls;
    mutable std::mutex m_Lock;
    std::vector<Request> m_Requests;
    std::atomic<bool> m_Stop{false};
    // The end of the lifetime; the serving thread's own.
    std::chrono::steady_clock::time_point m_Deadline;
    std::thread m_Thread;
};
