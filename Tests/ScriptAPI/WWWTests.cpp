/*
 * Drives script web requests from creation to disposal, over file URLs and over a local HTTP
 * server, and checks what a script can read at the end. Request creates a request and waits for it
 * to finish, so the tests read settled results. NativeOf reaches the engine object behind the
 * handle, which lets a test mark a finished request as cached or refused by policy. The HTTP test
 * must install the connection functions before its first request and removes them at the end. Each
 * request is disposed by the test that made it.
 */
#include "ScriptAPI/Network/WWW.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Network/TransferFolder.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::WWW;
using script_api_test::Raised;
using SR::Ref;

// The wait is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value. After a timeout the unfinished request is still returned, and the test is marked as
// failed.
Ref<WWW> Request(const std::string& url)
{
    Ref<WWW> request = SR::New<WWW>(Ref<System::String>(System::String::New(url.c_str(), url.size())));
    EXPECT_TRUE(web_request_test::WaitFor([&] { return request->get_isDone(); }));
    return request;
}

// Null becomes a visible marker, so a missing error text and an empty one compare as different.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

using WebRequests = web_request_test::TransferFolderTest;

TEST_F(WebRequests, AFileUrlGivesItsBytesAndText)
{
    // The literal is split after \xBC because a hex escape takes as many hex digits as follow, and
    // the c of "cke" is one.
    std::ofstream(m_Folder + "/bridge.txt", std::ios::binary) << "Br\xC3\xBC" "cke";
    Ref<WWW> request = Request("file://" + m_Folder + "/bridge.txt");
    EXPECT_EQ(Utf8(request->get_error()), "<null>");
    EXPECT_EQ(Utf8(request->get_url()), "file://" + m_Folder + "/bridge.txt");
    // The umlaut takes two bytes in UTF-8, so six characters make seven bytes.
    EXPECT_EQ(request->get_bytes()->GetLength(), 7);
    EXPECT_EQ(Utf8(request->get_text()), "Br\xC3\xBC" "cke");
    // Every read is a new array.
    EXPECT_NE(request->get_bytes().Get(), request->get_bytes().Get());
    // Nothing collects the handles of this suite before the process ends.
    request->Dispose();
}

TEST_F(WebRequests, AFailedRequestHasItsErrorTextAndAnEmptyBody)
{
    // One URL names a file that was not written, the other a host under .invalid, a domain
    // reserved so that it does not resolve. The second is wrapped in std::string so both list
    // elements have the same type.
    for (const std::string& url : {"file://" + m_Folder + "/none.txt", std::string("https://example.invalid/")})
    {
        SCOPED_TRACE(url);
        Ref<WWW> request = Request(url);
        EXPECT_NE(Utf8(request->get_error()), "<null>");
        // After a failure the body is an empty array and an empty text, not null, so a script may
        // read both without checking the error first.
        EXPECT_EQ(request->get_bytes()->GetLength(), 0);
        EXPECT_EQ(Utf8(request->get_text()), "");
        request->Dispose();
    }
}

// The engine's request under a script handle.
::WWW& NativeOf(const Ref<WWW>& request)
{
    return *static_cast<::WWW*>(GetPointerHolderField(request.Get()));
}

// A cached download's data is its asset bundle's alone; content the cross-domain policy refused
// never reaches a script's bytes, and its texture is one scripts may not read that forbids reading
// the screen back from then on.
TEST_F(WebRequests, CachedAndPolicyRefusedContentIsNotHandedToScripts)
{
    std::ofstream(m_Folder + "/bridge.txt", std::ios::binary) << "bridge";
    const std::string cachedMessage = "WWWCached data can only be accessed using the assetBundle property!";
    {
        Ref<WWW> request = Request("file://" + m_Folder + "/bridge.txt");
        // The request has already finished as a plain file read; relabelling it afterwards tests
        // the cached rule without needing a real cache.
        NativeOf(request).SetTypeAndSecurityPolicy(::WWW::kCachedRequest, ::WWW::kPolicyAllowed);
        // Capturing starts after the download, so the two prints counted below come from the two
        // getters, one each.
        LogCapture log;
        EXPECT_TRUE(request->get_bytes().IsNull());
        EXPECT_TRUE(request->get_texture().IsNull());
        ASSERT_EQ(log.Prints().size(), 2u) << log.Text();
        for (const LogCapture::Print& print : log.Prints())
            EXPECT_NE(print.text.find(cachedMessage), std::string::npos) << print.text;
        request->Dispose();
    }
    {
        Ref<WWW> request = Request("file://" + m_Folder + "/bridge.txt");
        // An ordinary request with policy value 0 stands for refused content: the bytes raise, but
        // the texture is still given.
        NativeOf(request).SetTypeAndSecurityPolicy(::WWW::kOrdinaryRequest, 0);
        EXPECT_EQ(Raised([&] { request->get_bytes(); }),
                  std::make_pair(std::string("SecurityException"),
                                 std::string("No valid crossdomain policy available to allow access")));
        // The flag has to be 1 beforehand, or the 0 found later would not prove that get_texture
        // cleared it.
        ASSERT_EQ(ScreenReadAllowed, 1);
        Ref<MirelEngine::Texture2D> texture = request->get_texture();
        ASSERT_FALSE(texture.IsNull());
        // The script texture is followed through its instance ID to the native object, since the
        // readable flag is asked of that one.
        auto* native = dynamic_cast<::Texture2D*>(FindObjectInInstanceIDMap(texture->EngineObjectGetInstanceID()));
        ASSERT_NE(native, nullptr);
        EXPECT_FALSE(native->IsReadable());
        EXPECT_EQ(ScreenReadAllowed, 0);
        // The flag is global and nothing here sets it back by itself, so it is restored for the
        // tests that follow.
        ScreenReadAllowed = 1;
        DestroyObjectHighLevel(native);
        request->Dispose();
    }
}

TEST_F(WebRequests, EveryMemberOfADisposedRequestRaises)
{
    Ref<WWW> request = Request("file://" + m_Folder + "/none.txt");
    request->Dispose();
    // A second Dispose must pass quietly, unlike the getters below.
    request->Dispose();
    // The exception type and the message are compared together.
    const std::pair<std::string, std::string> disposed{"NullReferenceException", "WWW class has already been disposed."};
    EXPECT_EQ(Raised([&] { request->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_url(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { request->get_text(); }), disposed);
}
// The entries are matched by position: create, send, is done, wait, abort, destroy. At namespace
// scope the table outlives each request made through it.
const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
};

// The target is matched exactly, and a path not listed gets a 404 that still has a body. The
// header name is sent in lower case, so finding it as Content-Type below proves that case does not
// matter.
LoopbackHttpServer::Reply Serve(const LoopbackHttpServer::Request& request)
{
    if (request.target == "/text")
        return LoopbackHttpServer::Make(200, "OK", {{"content-type", "text/plain; charset=utf-8"}}, "Br\xC3\xBC" "cke");
    if (request.target == "/found")
        return LoopbackHttpServer::Make(302, "Found", {}, "moved");
    return LoopbackHttpServer::Make(404, "Not Found", {}, "missing");
}

// Scripts over http: the status classes as the native request keeps them, headers by name.
TEST(ScriptWebRequests, StatusClassesAndHeadersOverHttp)
{
    LoopbackHttpServer server{&Serve, {}};
    SetWWWConnectionFunctions(&kShellConnections);
    // One path on the server and what the script should see of its reply.
    struct Case
    {
        std::string target;
        std::string status;
        std::string error;
        std::string text;
        // 1 once response bytes arrived; a redirect's never do.
        float uploadProgress;
    };
    // The status text is not the server's own phrase: "OK" arrives as "no error" and "Not Found"
    // in lower case. A 302 is no error but its body "moved" is withheld, while a 404 gives both an
    // error and its body.
    const Case cases[] = {
        {"/text", "HTTP/1.1 200 no error", "<null>", "Br\xC3\xBC" "cke", 1.0f},
        {"/found", "HTTP/1.1 302 found", "<null>", "", 0.0f},
        {"/missing", "HTTP/1.1 404 not found", "not found", "missing", 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        Ref<WWW> request = Request(server.BaseUrl() + c.target);
        Ref<WWW::HeaderDictionary> headers = request->get_responseHeaders();
        Ref<System::String> status;
        ASSERT_TRUE(headers->TryGetValue(Ref<System::String>(System::String::New("STATUS", 6)), status));
        EXPECT_EQ(Utf8(status), c.status);
        // Found by name in any case.
        Ref<System::String> type;
        // Just the /text reply carries this header, so for the other two the lookup must fail.
        EXPECT_EQ(headers->TryGetValue(Ref<System::String>(System::String::New("Content-Type", 12)), type),
                  c.target == "/text");
        EXPECT_EQ(Utf8(request->get_error()), c.error);
        EXPECT_EQ(Utf8(request->get_text()), c.text);
        EXPECT_FLOAT_EQ(request->get_uploadProgress(), c.uploadProgress);
        request->Dispose();
    }
    // The functions are taken out again so that later tests do not run over these connections.
    SetWWWConnectionFunctions(nullptr);
}
} // namespace
