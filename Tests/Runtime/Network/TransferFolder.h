#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// What the web request suites share: a fresh folder of files to request, removed after each test,
// and a wait for a transfer's thread.
namespace web_request_test
{
class TransferFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirel-www-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    std::string m_Folder;
};

// Polls until done() holds, for a few seconds at the most; false when it never did.
template <class Done>
bool WaitFor(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}
} // namespace web_request_test
