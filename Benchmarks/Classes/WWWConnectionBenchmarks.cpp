// A 64 MB download from the loopback server through the shell's web connection (request provider,
// the web queue's thread, the URL loading system, the delegate's reports) into a recording sink,
// against libcurl's own transfer of the same URL on the benchmark's thread with a write callback
// that drops the bytes. What ours adds is the bridge: a queue hop, a report per block and the
// wake of the waiter.
#include "Benchmarks/BenchmarkCompare.h"
#include "Classes/Mirel/WWWConnection.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr size_t kDownloadSize = 64u << 20;

// Counts what arrives, as an engine request's download buffer would see it, without keeping it.
class RecordingSink final : public WWWTransport
{
public:
    uint64_t bytes = 0;
    uint32_t blocks = 0;
    int64_t status = 0;
    bool done = false;

    void ReportError(int32_t, const char*) override { status = -1; }
    void ReportResponse(int64_t received, uint64_t, const char*) override { status = received; }
    void ReportData(const uint8_t* data, uint32_t count, uint32_t) override
    {
        bytes += count;
        ++blocks;
        benchmark::DoNotOptimize(data);
    }
    void ReportUploadProgress(uint32_t) override {}
    void ReportDone() override { done = true; }
};

size_t DropBytes(char*, size_t, size_t count, void* total)
{
    *static_cast<uint64_t*>(total) += count;
    return count;
}

void LoopbackDownload(benchmark::State& state)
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
    CURL* easy = curl_easy_init();
    BenchmarkComparison comparison(state, {.ours = "bridge",
                                           .reference = "curl_easy_perform",
                                           .unitsPerRound = double(kDownloadSize),
                                           .unit = BenchmarkUnit::kGigabytesPerSecond});
    for (auto _ : state)
    {
        RecordingSink sink;
        comparison.TimeOurs([&] {
            WWWConnection* connection = WWWConnectionCreate(&sink, "GET", {}, url.c_str());
            WWWConnectionSend(connection, nullptr, 0);
            WWWConnectionWait(connection);
            WWWConnectionDestroy(connection);
        });
        uint64_t dropped = 0;
        comparison.TimeReference([&] {
            curl_easy_reset(easy);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DropBytes);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &dropped);
            curl_easy_perform(easy);
        });
        if (sink.bytes != kDownloadSize || !sink.done || sink.status != 200 || dropped != kDownloadSize)
        {
            state.SkipWithError("a download did not arrive whole");
            break;
        }
    }
    comparison.Report();
    curl_easy_cleanup(easy);
}
} // namespace

BENCHMARK(LoopbackDownload)->Unit(benchmark::kMillisecond)->Iterations(20);
