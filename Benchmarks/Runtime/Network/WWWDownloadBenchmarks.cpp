// A 100 MB download from the loopback server through the engine's web request (the shell's
// connection, the platform transport, one copy of each block into the download buffer) against
// libcurl's own transfer of the same URL with a write callback that copies the bytes into a fresh
// buffer of the body's size, as a handler that keeps the response must: both sides pay the
// kernel's clearing of the pages they fill. A second reference advises its buffer for huge pages,
// as the handler does for a large body ("ratio_huge_pages").
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <curl/curl.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr size_t kDownloadSize = 100u << 20;

const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
};

// A plain program's keeping of a response whose size it knows: one allocation, filled in order.
struct KeptBytes
{
    char* bytes = nullptr;
    size_t size = 0;
};

size_t KeepBytes(char* data, size_t, size_t count, void* userData)
{
    KeptBytes& kept = *static_cast<KeptBytes*>(userData);
    if (count > kDownloadSize - kept.size)
        return 0;
    std::memcpy(kept.bytes + kept.size, data, count);
    kept.size += count;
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
    // One transfer into a fresh buffer, advised for huge pages or not; the bytes kept.
    auto keep = [&](bool hugePages) {
        KeptBytes buffer{static_cast<char*>(std::malloc(kDownloadSize)), 0};
        if (buffer.bytes != nullptr && hugePages)
            (void)madvise(buffer.bytes - reinterpret_cast<uintptr_t>(buffer.bytes) % 4096, kDownloadSize, MADV_HUGEPAGE);
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &KeepBytes);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
        if (buffer.bytes != nullptr)
            curl_easy_perform(easy);
        benchmark::DoNotOptimize(buffer.bytes);
        std::free(buffer.bytes);
        return buffer.size;
    };
    BenchmarkComparison comparison(state, {.ours = "WWW",
                                           .reference = "curl_easy_perform",
                                           .unitsPerRound = double(kDownloadSize),
                                           .unit = BenchmarkUnit::kGigabytesPerSecond});
    const int hugePages = comparison.AddReference("huge_pages");
    for (auto _ : state)
    {
        size_t received = 0;
        comparison.TimeOurs([&] {
            WWW* request = WWW::Create(url, nullptr, -1, {}, false, 0, 0, 0, kDownloadSize);
            request->BlockUntilDone();
            received = request->GetSize();
            WWW::Release(request);
        });
        size_t kept = 0;
        size_t keptHuge = 0;
        comparison.TimeReference([&] { kept = keep(false); });
        comparison.TimeReference([&] { keptHuge = keep(true); }, hugePages);
        if (received != kDownloadSize || kept != kDownloadSize || keptHuge != kDownloadSize)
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
