#include "ScriptAPI/Network/WWW.h"
#include "Tests/Runtime/Network/TransferFolder.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::WWW;
using script_api_test::Raised;
using SR::Ref;

Ref<WWW> Request(const std::string& url)
{
    Ref<WWW> request = SR::New<WWW>(Ref<System::String>(System::String::New(url.c_str(), url.size())));
    EXPECT_TRUE(web_request_test::WaitFor([&] { return request->get_isDone(); }));
    return request;
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

using WebRequests = web_request_test::TransferFolderTest;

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
    // Nothing collects the handles of this suite before the process ends.
    request->Dispose();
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
        request->Dispose();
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
