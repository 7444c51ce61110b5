/*
 * Drives a manager whose own thread serves queued reads and close commands and keeps a few files
 * open between them. A test fills an AsyncReadRequest, passes it to Request, then waits with
 * WaitForCompletion or polls the status; request and buffer have to stay alive until the status is
 * no longer queued. The cache is observed by unlinking files: an open file can still be read once
 * its name is gone, while opening it again fails. The last tests cover shutdown with work left in
 * the queue and a thread that cannot start.
 */
#include "Runtime/Files/AsyncReadManager.h"

#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
class AsyncReadManagerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }

    // Queues one read and waits for it; the bytes land in m_Out.
    int32_t Read(const std::string& path, uint64_t offset, uint64_t size)
    {
        // Zeroed for each read, so that bytes left from an earlier one cannot pass a comparison.
        m_Out.assign(size, 0);
        AsyncReadRequest request;
        request.path = path.c_str();
        request.offset = offset;
        request.size = size;
        request.buffer = m_Out.data();
        m_Manager.Request(&request);
        // The request lives on this stack frame, so the function may not return before the
        // manager's thread is done with it.
        m_Manager.WaitForCompletion(&request);
        return request.status.load();
    }

    // Queues a request of another kind through the same path as a read. It has no buffer, and the
    // path stays empty for commands that name no file.
    int32_t Command(AsyncReadKind kind, const std::string& path = std::string())
    {
        AsyncReadRequest request;
        request.path = path.c_str();
        request.kind = kind;
        m_Manager.Request(&request);
        m_Manager.WaitForCompletion(&request);
        return request.status.load();
    }

    // Has to match the text the manager logs; the tests search the captured log for it.
    static std::string OpenFailure(const std::string& path) { return "Could not open file " + path + " for read"; }

    TempFolder m_Folder;
    AsyncReadManager m_Manager;
    std::vector<unsigned char> m_Out;
};
}

TEST_F(AsyncReadManagerTest, NewRequestIsNotQueuedAndWaitingOnItReturnsAtOnce)
{
    AsyncReadRequest request;
    EXPECT_TRUE(request.path.empty());
    EXPECT_EQ(request.status.load(), kAsyncReadNotQueued);
    EXPECT_EQ(request.kind, kAsyncReadKindRead);
    m_Manager.WaitForCompletion(&request);
    // Still false afterwards: the call did not leave the request marked as waited on.
    EXPECT_FALSE(request.waiting);
}

TEST_F(AsyncReadManagerTest, ReadsTheRangeAndKeepsTheFileOpenForTheNextRead)
{
    const std::vector<unsigned char> bytes = CountingBytes(1000);
    const std::string path = m_Folder.Write("a.bin", bytes);
    ASSERT_EQ(Read(path, 100, 50), kAsyncReadDone);
    EXPECT_EQ(m_Out, std::vector<unsigned char>(bytes.begin() + 100, bytes.begin() + 150));

    // Gone from the folder, but still open in the cache: the second read does not reopen it.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(Read(path, 0, 1000), kAsyncReadDone);
    EXPECT_EQ(m_Out, bytes);

    // Waiting again on a completed request returns at once.
    AsyncReadRequest done;
    done.path = path.c_str();
    done.size = 0;
    m_Manager.Request(&done);
    m_Manager.WaitForCompletion(&done);
    m_Manager.WaitForCompletion(&done);
    EXPECT_EQ(done.status.load(), kAsyncReadDone);
}

TEST_F(AsyncReadManagerTest, SixthFileEvictsTheLeastRecentlyUsed)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(m_Folder.Write("f" + std::to_string(i), CountingBytes(16, unsigned(i))));
    // Read in order, which makes the first file the least recently used when the sixth needs a
    // place. The names are removed only afterwards, since each file must be opened once by name.
    for (const std::string& path : paths)
        ASSERT_EQ(Read(path, 0, 16), kAsyncReadDone);
    for (const std::string& path : paths)
        ASSERT_EQ(unlink(path.c_str()), 0);

    // Files 2 to 6 are still open; file 1 left the cache when file 6 came in.
    for (size_t i = 1; i < paths.size(); ++i)
    {
        EXPECT_EQ(Read(paths[i], 0, 16), kAsyncReadDone) << paths[i];
        EXPECT_EQ(m_Out, CountingBytes(16, unsigned(i)));
    }
    // The evicted file is tried last, after the five cached ones have been checked, so that this
    // attempt cannot disturb them.
    LogCapture log;
    EXPECT_EQ(Read(paths[0], 0, 16), kAsyncReadFailed);
    EXPECT_NE(log.Text().find(OpenFailure(paths[0])), std::string::npos) << log.Text();
}

TEST_F(AsyncReadManagerTest, ReadPastTheEndFailsAndKeepsTheFileCached)
{
    const std::vector<unsigned char> bytes = CountingBytes(64);
    const std::string path = m_Folder.Write("short.bin", bytes);
    struct Case
    {
        uint64_t offset;
        uint64_t size;
        int32_t status;
    };
    // A range that is only partly there fails instead of being cut: at 60 only 4 of the 8 bytes
    // exist. An empty range at the very end is fine. UINT64_MAX - 1 plus 2 wraps round to 0, so an
    // end computed by plain addition would look as if it lay inside the file.
    const Case cases[] = {
        {0, 64, kAsyncReadDone},       {60, 8, kAsyncReadFailed}, {64, 1, kAsyncReadFailed},
        {1000, 4, kAsyncReadFailed},   {UINT64_MAX - 1, 2, kAsyncReadFailed},
        {64, 0, kAsyncReadDone},
    };
    LogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(Read(path, c.offset, c.size), c.status) << c.offset << "+" << c.size;
    // A short read says nothing.
    EXPECT_EQ(log.Text(), "");

    // Failed ranges must not cost the file its place in the cache: with the name gone, bytes 32 to
    // 63 can come only from the file that is still open.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(Read(path, 32, 32), kAsyncReadDone);
    EXPECT_EQ(m_Out, std::vector<unsigned char>(bytes.begin() + 32, bytes.end()));
}

TEST_F(AsyncReadManagerTest, MissingFileFailsWithTheOpenMessage)
{
    const std::string path = m_Folder.PathOf("missing.bin");
    LogCapture log;
    EXPECT_EQ(Read(path, 0, 4), kAsyncReadFailed);
    EXPECT_NE(log.Text().find(OpenFailure(path)), std::string::npos) << log.Text();
}

TEST_F(AsyncReadManagerTest, CloseCommandsReleaseCachedFiles)
{
    const std::string a = m_Folder.Write("a.bin", CountingBytes(8));
    const std::string b = m_Folder.Write("b.bin", CountingBytes(8));
    const std::string c = m_Folder.Write("c.bin", CountingBytes(8));
    for (const std::string* path : {&a, &b, &c})
        ASSERT_EQ(Read(*path, 0, 8), kAsyncReadDone);

    m_Manager.CloseCachedFile(a.c_str());
    // Closing a file that was never read counts as done, not as a failure.
    EXPECT_EQ(Command(kAsyncReadKindCloseFile, m_Folder.PathOf("never-read.bin")), kAsyncReadDone);
    for (const std::string* path : {&a, &b, &c})
        ASSERT_EQ(unlink(path->c_str()), 0);

    // With the names gone, a failed read proves that the file was closed. The first file fails at
    // once, the second is served until the command that closes all.
    LogCapture log;
    EXPECT_EQ(Read(a, 0, 8), kAsyncReadFailed);
    EXPECT_EQ(Read(b, 0, 8), kAsyncReadDone);
    EXPECT_EQ(Command(kAsyncReadKindCloseAllFiles), kAsyncReadDone);
    EXPECT_EQ(Read(b, 0, 8), kAsyncReadFailed);
    EXPECT_EQ(Read(c, 0, 8), kAsyncReadFailed);
    // A kind outside the known ones is completed as failed, so its waiter returns as well.
    EXPECT_EQ(Command(AsyncReadKind(7)), kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, ManyThreadsQueueAndWaitTogether)
{
    const std::vector<unsigned char> bytes = CountingBytes(4096);
    std::vector<std::string> paths;
    // Seven files are more than the cache holds, so files are evicted and opened again while other
    // threads queue their reads.
    for (int i = 0; i < 7; ++i)
        paths.push_back(m_Folder.Write("m" + std::to_string(i), bytes));

    constexpr int kThreads = 4;
    // The highest range ends at 60 * 64 = 3840, inside the 4096 bytes of each file.
    constexpr int kReadsPerThread = 60;
    // Each thread counts in its own slot, so no lock is needed; the slots are read after the
    // joins.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<unsigned char> out(64);
            for (int i = 0; i < kReadsPerThread; ++i)
            {
                AsyncReadRequest request;
                // Shifting by the thread number makes the threads ask for different files in the
                // same pass: thread 2 in pass 6 takes (6 + 2) % 7 = 1.
                request.path = paths[size_t(i + t) % paths.size()].c_str();
                request.offset = uint64_t(i * 64);
                request.size = 64;
                request.buffer = out.data();
                m_Manager.Request(&request);
                // Every other request is polled instead of waited on, then freed as soon as it is done.
                if (i % 2 == 0)
                    m_Manager.WaitForCompletion(&request);
                else
                    while (request.status.load() == kAsyncReadQueued)
                        std::this_thread::yield();
                if (request.status.load() != kAsyncReadDone ||
                    !std::equal(out.begin(), out.end(), bytes.begin() + i * 64))
                    ++mismatches[size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

TEST(AsyncReadManager, ProcessInstanceRunsANamedThreadBetweenCreateAndDestroy)
{
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
    CreateAsyncReadManager();
    ASSERT_NE(GetAsyncReadManager(), nullptr);

    // The OS keeps 15 characters of a thread name.
    bool found = false;
    // The thread may take its name a little after the create call returns, so the search is
    // repeated up to 100 times with a pause of a millisecond.
    for (int attempt = 0; attempt < 100 && !found; ++attempt)
    {
        if (DIR* tasks = opendir("/proc/self/task"))
        {
            while (dirent* entry = readdir(tasks))
            {
                // A thread can end between the listing and this open; the line then cannot be read
                // and the entry is passed over.
                std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
                std::string name;
                if (std::getline(comm, name) && name == std::string("AsyncReadManager").substr(0, 15))
                    found = true;
            }
            closedir(tasks);
        }
        if (!found)
            usleep(1000);
    }
    EXPECT_TRUE(found);

    DestroyAsyncReadManager();
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
}

namespace
{
// Holds whichever thread prints "Could not open file" inside the print until the test lets it go:
// the manager's thread, stopped in the middle of a request.
struct OpenFailureGate
{
    // Guards both flags. The hook sets held and the test sets open, and both signal the same
    // condition variable, so each side waits for its own flag.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool open = false;
};
// The hook is a plain function without a context argument, so it finds the gate here. The pointer
// has to be set for as long as the hook is installed.
OpenFailureGate* s_Gate = nullptr;

int HoldOpenFailures(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    if (std::strstr(text, "Could not open file") != nullptr)
    {
        std::unique_lock<std::mutex> lock(s_Gate->mutex);
        s_Gate->held = true;
        s_Gate->changed.notify_all();
        // Once the gate is open, later matching messages pass without stopping.
        s_Gate->changed.wait(lock, [] { return s_Gate->open; });
    }
    return 0;
}
}

// A request still queued when the manager stops is failed, and a caller waiting on it is let go:
// the thread is held inside the request before it, and the manager is destroyed meanwhile.
TEST(AsyncReadManager, RequestsLeftWhenItStopsFailAndTheirWaitersReturn)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // The file exists and holds the 64 bytes asked for, so a failed read of it can only come from
    // the stop.
    const std::string present = folder.Write("present.bin", CountingBytes(64));
    OpenFailureGate gate;
    s_Gate = &gate;
    const LogPrintHook previous = SetLogPrintHook(&HoldOpenFailures);

    AsyncReadManager* manager = MIREL_NEW(AsyncReadManager, kMemNewDelete);
    std::vector<unsigned char> out(64);
    AsyncReadRequest holding;
    holding.path = folder.PathOf("missing.bin").c_str();
    holding.size = 4;
    holding.buffer = out.data();
    manager->Request(&holding);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // Goes on only when the manager's thread is stuck in the print, so the next request is
        // certain to stay in the queue.
        gate.changed.wait(lock, [&] { return gate.held; });
    }
    AsyncReadRequest left;
    left.path = present.c_str();
    left.size = 64;
    left.buffer = out.data();
    manager->Request(&left);
    std::thread waiter([&] { manager->WaitForCompletion(&left); });
    // Time for the waiter to go to sleep on its request, then for the destruction to tell the
    // thread to stop; only then is the thread let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Runs on a thread of its own: a destructor that waits for the held thread would keep this one
    // from ever opening the gate.
    std::thread destroying([&] { MIREL_DELETE(manager, kMemNewDelete); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    // Both statuses are final after this join. The waiter is joined later, so that a request left
    // queued is reported as a failed check and not as a hang.
    destroying.join();

    EXPECT_EQ(holding.status.load(), kAsyncReadFailed);
    EXPECT_EQ(left.status.load(), kAsyncReadFailed);
    // Never completed: the waiter is let go by hand, so that the suite goes on.
    if (left.status.load() == kAsyncReadQueued)
        left.completion.Signal();
    waiter.join();
    // The hook goes before the pointer is cleared, because it uses the pointer without a check.
    SetLogPrintHook(previous);
    s_Gate = nullptr;
}

namespace
{
// New threads get a stack larger than the address space left to the process, so the manager's
// thread cannot start. Exits 0 when the start failure was reported and requests failed at once
// instead of waiting for good.
[[noreturn]] void RunWithoutItsThread()
{
    // Should a request wait for good after all, the alarm ends the process after 20 seconds and
    // the expected exit code is not met.
    alarm(20);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // That is 3.75 GiB, far above the 256 MiB of address space that the limit below leaves.
    pthread_attr_setstacksize(&attributes, size_t(0xF0000000u));
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        // The first number in statm is the total size of the process in pages.
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // The limit is set relative to the present size: 10000 pages of 4096 bytes give 40960000 plus
    // 268435456 bytes. The room left is for ordinary allocations.
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    setrlimit(RLIMIT_AS, &limit);

    bool ok = true;
    {
        // Made before the manager, because the failed start is reported while the manager is being
        // constructed.
        LogCapture capture;
        AsyncReadManager manager;
        ok = capture.Text().find("The AsyncReadManager thread could not be started") != std::string::npos;
        unsigned char byte = 0;
        AsyncReadRequest request;
        // A file that can be read, so the failure cannot be blamed on the path.
        request.path = "/proc/self/statm";
        request.size = 1;
        request.buffer = &byte;
        manager.Request(&request);
        manager.WaitForCompletion(&request);
        ok = ok && request.status.load() == kAsyncReadFailed;
        manager.CloseCachedFile("/proc/self/statm");
        // Passed on to stderr, because the death test matches its expected message against what
        // the child process prints there.
        std::fprintf(stderr, "%s", capture.Text().c_str());
    }
    // Ends the process without running static destructors or exit handlers under the tight limit.
    std::_Exit(ok ? 0 : 1);
}
}

TEST(AsyncReadManagerDeathTest, WithoutItsThreadRequestsFailAtOnce)
{
    // In this style the test program is started afresh for the child, so the stack size and the
    // memory limit stay out of the process that runs the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithoutItsThread(), testing::ExitedWithCode(0), "Failed to create thread 'AsyncReadManager'");
}
