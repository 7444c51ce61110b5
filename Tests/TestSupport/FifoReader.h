#pragma once

// The reading end of a FIFO, for the suites that record into one: opened at once (without
// blocking, so that a writer's non-blocking open finds a reader waiting) and read on a thread of
// its own, after an optional stall, until the writer closes its end.
#include <poll.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace test
{

class FifoReader
{
public:
    explicit FifoReader(const std::filesystem::path& fifo)
        : m_Descriptor(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~FifoReader()
    {
        m_Abandoned.store(true);
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Descriptor >= 0)
            ::close(m_Descriptor);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool IsOpen() const { return m_Descriptor >= 0; }

    // Starts reading once the writer has opened its end (before that the FIFO reads as ended),
    // after the stall: nothing is taken from the FIFO until then.
    void Start(std::chrono::milliseconds stall = std::chrono::milliseconds(0))
    {
        m_Thread = std::thread([this, stall] {
            const auto until = std::chrono::steady_clock::now() + stall;
            while (!m_Abandoned.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            uint8_t chunk[65536];
            while (!m_Abandoned.load())
            {
                pollfd ready{m_Descriptor, POLLIN, 0};
                if (::poll(&ready, 1, 50) <= 0)
                    continue;
                const ssize_t count = ::read(m_Descriptor, chunk, sizeof chunk);
                if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
                    break;
                if (count > 0)
                    m_Bytes.insert(m_Bytes.end(), chunk, chunk + count);
            }
        });
    }

    // Waits for the writer to close its end; everything read.
    std::vector<uint8_t> Finish()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Bytes;
    }

private:
    int m_Descriptor;
    std::atomic<bool> m_Abandoned{false};
    std::thread m_Thread;
    std::vector<uint8_t> m_Bytes;
};

} // namespace test
