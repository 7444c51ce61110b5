#include "ScriptAPI/Network/WWW.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::WWW;
using script_api_test::Raised;
using SR::Ref;

Ref<WWW> Request(const std::string& url)
{
    Ref<WWW> request = SR::New<WWW>(Ref<System::String>(System::String::New(url.c_str(), url.size())));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!request->get_isDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(request->get_isDone());
    return request;
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

class WebRequests : public testing::Test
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

TEST_F(WebRequests, AFileUrlGivesItsBytesAndText)
{
    std::ofstream(m_Folder + "/bridge.txt", std::ios::binary) << "Br\xC3\xBC" "cke";
    Ref<WWW> request = Request("file://" + m_Folder + "/bridge.txt");
    EXPECT_EQ(Utf8(request->get_error()), "<null>");
    EXPECT_EQ(Utf8(request->get_url()), "file://" + m_Folder + "/bridge.txt");
    EXPECT_EQ(request->get_bytes()->GetLength(), 7);
    EXPECT_EQ(Utf8(request->get_text()), "Br\xC3\xBC" "cke");
    // Every read is a new array.
    EXPECT_NE(request->get_bytes().Get(), request->get_bytes().Get());
}

TEST_F(WebRequests, AFailedRequestHasItsErrorTextAndAnEmptyBody)
{
    for (const std::string& url : {"file://" + m_Folder + "/none.txt", std::string("https://example.invalid/")})
    {
        SCOPED_TRACE(url);
        Ref<WWW> request = Request(url);
        EXPECT_NE(Utf8(request->get_error()), "<null>");
        EXPECT_EQ(request->get_bytes()->GetLength(), 0);
        EXPECT_EQ(Utf8(request->get_text()), "");
    }
}

TEST_F(WebRequests, EveryMemberOfADisposedRequestRaises)
{
    Ref<WWW> request = Request("file://" + m_Folder + "/none.txt");
    request->Dispose();
    request->Dispose();
    const std::pair<std::string, std::string> disposed{"NullReferenceException", "WWW class has already been disposed."};
    EXPECT_EQ(Raised([&] { request->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_url(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_text(); }), disposed);
}
} // namespace
