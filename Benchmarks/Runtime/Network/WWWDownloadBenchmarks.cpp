// A 100 MB download from the loopback server through the engine's web request (the shell's
// connection, the platform transport, one copy of each block into the download buffer) against
// libcurl's own transfer of the same URL with a write callback that drops the bytes.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace
{
constexpr size_t kDownloadSize = 100u << 20;

const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
};

size_t DropBytes(char*, size_t, size_t count, void* total)
{
    *static_cast<uint64_t*>(total) += count;
    return count;
}

void WebRequestDownload(benchmark::State& state)
{
    const auto body = std::make_shared<const std::string>(kDownloadSize, 'w');
    LoopbackHttpServer server(
        [body](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Reply reply;
            reply.head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body->size()) +
                         "\r\nConnection: close\r\n\r\n";
            reply.body = body;
            return reply;
        },
        {.tls = false, .maxRequests = 100000, .lifetime = std::chrono::seconds(600)});
    const std::string url = server.BaseUrl() + "/download";
    SetWWWConnectionFunctions(&kShellConnections);
    CURL* easy = curl_easy_init();
    BenchmarkComparison comparison(state, {.ours = "WWW",
                                           .reference = "curl_easy_perform",
                                           .unitsPerRound = double(kDownloadSize),
                                           .unit = BenchmarkUnit::kGigabytesPerSecond});
    for (auto _ : state)
    {
        size_t received = 0;
        comparison.TimeOurs([&] {
            WWW* request = WWW::Create(url, nullptr, -1, {}, false, 0, 0, 0, kDownloadSize);
            request->BlockUntilDone();
            received = request->GetSize();
            WWW::Release(request);
        });
        uint64_t dropped = 0;
        comparison.TimeReference([&] {
            curl_easy_reset(easy);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DropBytes);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &dropped);
            curl_easy_perform(easy);
        });
        if (received != kDownloadSize || dropped != kDownloadSize)
        {
            state.SkipWithError("a download did not arrive whole");
            break;
        }
    }
    comparison.Report();
    curl_easy_cleanup(easy);
    SetWWWConnectionFunctions(nullptr);
}
} // namespace

BENCHMARK(WebRequestDownload)->Unit(benchmark::kMillisecond)->Iterations(10);
