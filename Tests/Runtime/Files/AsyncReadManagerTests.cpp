#include "Runtime/Files/AsyncReadManager.h"

#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>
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
        m_Out.assign(size, 0);
        AsyncReadRequest request;
        request.path = path.c_str();
        request.offset = offset;
        request.size = size;
        request.buffer = m_Out.data();
        m_Manager.Request(&request);
        m_Manager.WaitForCompletion(&request);
        return request.status.load();
    }

    int32_t Command(AsyncReadKind kind, const std::string& path = std::string())
    {
        AsyncReadRequest request;
        request.path = path.c_str();
        request.kind = kind;
        m_Manager.Request(&request);
        m_Manager.WaitForCompletion(&request);
        return request.status.load();
    }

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
    EXPECT_EQ(Command(kAsyncReadKindCloseFile, m_Folder.PathOf("never-read.bin")), kAsyncReadDone);
    for (const std::string* path : {&a, &b, &c})
        ASSERT_EQ(unlink(path->c_str()), 0);

    LogCapture log;
    EXPECT_EQ(Read(a, 0, 8), kAsyncReadFailed);
    EXPECT_EQ(Read(b, 0, 8), kAsyncReadDone);
    EXPECT_EQ(Command(kAsyncReadKindCloseAllFiles), kAsyncReadDone);
    EXPECT_EQ(Read(b, 0, 8), kAsyncReadFailed);
    EXPECT_EQ(Read(c, 0, 8), kAsyncReadFailed);
    EXPECT_EQ(Command(AsyncReadKind(7)), kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, ManyThreadsQueueAndWaitTogether)
{
    const std::vector<unsigned char> bytes = CountingBytes(4096);
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i)
        paths.push_back(m_Folder.Write("m" + std::to_string(i), bytes));

    constexpr int kThreads = 4;
    constexpr int kReadsPerThread = 60;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<unsigned char> out(64);
            for (int i = 0; i < kReadsPerThread; ++i)
            {
                AsyncReadRequest request;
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
    for (int attempt = 0; attempt < 100 && !found; ++attempt)
    {
        if (DIR* tasks = opendir("/proc/self/task"))
        {
            while (dirent* entry = readdir(tasks))
            {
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
