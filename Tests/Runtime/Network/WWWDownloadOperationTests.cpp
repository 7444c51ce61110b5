/*
 * Drives asset bundle downloads from the HTTP reply to a loaded asset, and the download operations
 * by themselves. The main fixture builds a small bundle, serves it from a loopback server and
 * installs the shell's connection functions; its tests then run the per-frame integration by hand
 * until a request is done. Other tests feed bytes straight into an operation to reach broken
 * headers, cut streams and very large counts. Operations sit in a shared list that Shutdown
 * empties, so tests that leave one listed end with that call. The last fixture adds time and
 * delayed-call managers to check how a waiting coroutine continues or stops.
 */
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Network/Web/WWWDownloadOperation.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
};

// A file that cannot be opened gives an empty vector and no error, which the size check in SetUp
// catches.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The bundle with another total size in its header (after the signature, the format version and
// two version texts).
std::string WithClaim(std::string bundle, uint64_t claim)
{
    // Walks over three NUL-terminated texts. After the first, the signature, it also skips the
    // four bytes of the format version, so the offset ends on the total size. The bundle must hold
    // a complete header.
    size_t offset = 0;
    for (int text = 0; text < 3; ++text)
    {
        offset = bundle.find('\0', offset) + 1;
        if (text == 0)
            offset += 4;
    }
    // The size is written as eight bytes with the highest first. A claim of 1 << 40 becomes 00 00
    // 01 00 00 00 00 00, the third byte being the claim shifted right by 40.
    for (int i = 0; i < 8; ++i)
        bundle[offset + i] = char(uint8_t(claim >> (56 - 8 * i)));
    return bundle;
}

// A bundle from the content builder, served by a loopback server and downloaded through WWW, with
// the per-frame pass run by hand as the player loop would.
class StreamedDownloads : public testing::Test
{
protected:
    void SetUp() override
    {
        // Another suite in the same process may have made the file system already. The flag makes
        // TearDown destroy it only if this fixture created it.
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        // The first source is the serialized file with one text asset; the archive source names it
        // as its content, so the second output is the bundle the server hands out.
        const std::vector<ContentSource> sources = {
            {"cab", "web-assets",
             R"({"bundle": {"name": "web", "assets": {"assets/note.txt": "Note"}},
                 "objects": [{"name": "Note", "class": "TextAsset"}]})"},
            {"archive", "web.bundle", R"({"archive": {"files": ["web-assets"], "compression": "lz4"}})"},
        };
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent(sources, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        const std::vector<uint8_t> bytes = ReadBytes(m_Folder.PathOf("web.bundle"));
        ASSERT_GT(bytes.size(), 8u);
        m_Bundle = std::make_shared<const std::string>(bytes.begin(), bytes.end());
        // The cache root lies inside the test's temporary folder, so cached data does not reach
        // the next test.
        SetCachingRoot(core::string(m_Folder.PathOf("MirelCache").c_str()));
        SetWWWConnectionFunctions(&kShellConnections);
    }
    // Undoes SetUp roughly backwards. The loaded bundles are unloaded and destroyed while the
    // managers and the file system still exist, and the file system goes last. GoogleTest calls
    // this even when an assertion ended SetUp early.
    void TearDown() override
    {
        SetWWWConnectionFunctions(nullptr);
        for (AssetBundle* bundle : m_Loaded)
        {
            UnloadResourceFile(*bundle, true);
            DestroySingleObject(bundle);
        }
        DestroyCachingManager();
        SetCachingRoot(core::string());
        if (m_MadeFileSystem)
            DestroyFileSystem();
    }

    // Frames until the request is done, then the preload manager's loading steps.
    static bool RunFramesUntilDone(WWW& request)
    {
        // The limit turns a stuck download into a false result instead of a hanging test run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            // Integration happens only here, on the test's own thread, so a streamed request makes
            // no progress towards its bundle unless this loop runs.
            WWWDownloadOperation::IntegrateAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A request that is done may still have loading work queued. Waiting here means the
        // callers can look up the bundle object right after this returns.
        GetPreloadManager().WaitForAllOperations();
        return request.IsDone();
    }

    LoopbackHttpServer::Reply Serve(const LoopbackHttpServer::Request& request) const
    {
        if (request.target == "/megabyte")
            return LoopbackHttpServer::Make(200, "OK", {}, std::string(1 << 20, 'm'));
        if (request.target == "/web.bundle" || request.target == "/huge.bundle")
        {
            LoopbackHttpServer::Reply reply;
            // No length: the bundle's own header says what to expect.
            reply.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
            // The plain bundle is shared with the reply and not copied. The other target gets a
            // changed copy whose header claims 1 << 40 bytes while the body keeps its real length.
            reply.body = request.target == "/web.bundle" ? m_Bundle
                                                         : std::make_shared<const std::string>(WithClaim(*m_Bundle, uint64_t(1) << 40));
            return reply;
        }
        // Any other target gets seven bytes: a signature's letters without the NUL that has to
        // follow them.
        return LoopbackHttpServer::Make(200, "OK", {}, "MirelFS");
    }

    TempFolder m_Folder;
    std::shared_ptr<const std::string> m_Bundle;
    // Bundles that a test loaded and TearDown has to unload. Releasing the request does not take
    // them out of this list.
    std::vector<AssetBundle*> m_Loaded;
    bool m_MadeFileSystem = false;
    // Declared last, so it is destroyed first, while the bundle and the other members its handler
    // reads through this are still there. The handler needs m_Bundle, so requests may start only
    // after SetUp.
    LoopbackHttpServer m_Server{[this](const LoopbackHttpServer::Request& r) { return Serve(r); }, {}};
};

TEST_F(StreamedDownloads, AnArchiveBecomesABundleWhoseAssetLoadsAndACrcMismatchNamesTheUrlWithoutCredentials)
{
    const std::string base = m_Server.BaseUrl();
    // Puts user information between the scheme and the host. The server is the same one, so only
    // the texts made from the URL differ.
    const std::string withUser = "http://user:secret@" + base.substr(std::string("http://").size()) + "/web.bundle";
    // 0x1234 stands for a checksum that does not fit. The error text then gives the calculated
    // one, and the second download below uses it as the right value.
    WWW* wrong = WWW::Create(withUser, nullptr, -1, {}, false, 0, 0, 0x1234);
    ASSERT_TRUE(RunFramesUntilDone(*wrong));
    ASSERT_NE(wrong->GetDownloadOperation(), nullptr);
    EXPECT_TRUE(wrong->GetDownloadOperation()->IsFailed());
    const std::string error = wrong->GetError().value_or("");
    std::vector<std::string> fields;
    // The percent sign matches any text and hands it back in fields[0]. The bundle is named by the
    // URL as given, with its user information, while the part after "URL:" has to come without it.
    ASSERT_TRUE(MatchFields(error,
                            "CRC Mismatch. Provided 1234, calculated % from data. Will not load AssetBundle '" +
                                withUser + "' URL: " + base + "/web.bundle",
                            fields))
        << error;
    EXPECT_EQ(error.find("secret", error.find(" URL: ")), std::string::npos);
    // Failed operations stay listed until the clean-up; the request's reference goes with it.
    WWW::Release(wrong);

    // The error text prints checksums in hexadecimal, hence base 16 when the matched text is
    // turned back into a number.
    WWW* right = WWW::Create(base + "/web.bundle", nullptr, -1, {}, false, 0, 0,
                             uint32_t(std::stoul(fields[0], nullptr, 16)));
    ASSERT_TRUE(RunFramesUntilDone(*right));
    EXPECT_FALSE(right->GetError().has_value());
    WWWDownloadOperation* operation = right->GetDownloadOperation();
    ASSERT_NE(operation, nullptr);
    // A successful operation has left the list by now, unlike the failed one above.
    EXPECT_FALSE(operation->IsListed());
    EXPECT_EQ(operation->GetBytesFed(), m_Bundle->size());
    // The operation gives an instance id and not a pointer, so the object is looked up in the id
    // map and its type checked by the cast.
    auto* bundle = dynamic_cast<AssetBundle*>(
        FindObjectInInstanceIDMap(operation->GetStreamOperation()->GetAssetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);
    // Recorded before the next assertion, which may end the test, so that TearDown unloads the
    // bundle in either case.
    m_Loaded.push_back(bundle);
    const auto note = bundle->FindByPath("assets/note.txt");
    // The lookup gives a range of entries; equal ends would mean that the path is not in the
    // bundle.
    ASSERT_NE(note.first, note.second);
    EXPECT_NE(DereferenceInstanceID(note.first->second.asset.GetInstanceID()), nullptr);
    WWW::Release(right);

    // A header that claims a terabyte: the claim is no allocation, and the bundle fails.
    WWW* huge = WWW::Create(base + "/huge.bundle", nullptr, -1);
    ASSERT_TRUE(RunFramesUntilDone(*huge));
    ASSERT_NE(huge->GetDownloadOperation(), nullptr) << huge->GetError().value_or("no error") << ", "
                                                     << huge->GetSize() << " bytes";
    EXPECT_TRUE(huge->GetDownloadOperation()->IsFailed());
    EXPECT_EQ(huge->GetSize(), m_Bundle->size());
    EXPECT_TRUE(huge->GetError().has_value());
    WWW::Release(huge);

    // A first delivery too short for the signature and its NUL is a plain download.
    WWW* plain = WWW::Create(base + "/short", nullptr, -1);
    ASSERT_TRUE(RunFramesUntilDone(*plain));
    EXPECT_EQ(plain->GetDownloadOperation(), nullptr);
    EXPECT_EQ(plain->GetSize(), 7u);
    WWW::Release(plain);
    // The two failed operations are still listed, and this drops them once their requests have
    // been released.
    WWWDownloadOperation::Shutdown();
}

TEST_F(StreamedDownloads, AClaimBeyondTheBytesFailsAndStaysListedUntilTheCleanUp)
{
    const std::string huge = WithClaim(*m_Bundle, uint64_t(1) << 36);
    // Two ways to fall short: a header that claims 1 << 36 bytes over a complete body, and an
    // honest header over the first half of the bytes.
    const std::string cases[] = {huge, m_Bundle->substr(0, m_Bundle->size() / 2)};
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        // The list holds the reference to a new operation, so the test neither deletes nor
        // releases it; Shutdown below does that.
        auto* operation = new WWWDownloadOperation("http://h/x.bundle", 0, 0, 0, false);
        operation->Feed(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), false);
        // A final feed of no bytes completes the stream.
        operation->Feed(nullptr, 0, true);
        EXPECT_TRUE(operation->IsFailed());
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FALSE(operation->GetErrorMessage().empty());
        EXPECT_EQ(operation->GetBytesFed(), bytes.size());
        // An integration pass does not remove a failed operation, so its error can still be read
        // afterwards.
        WWWDownloadOperation::IntegrateAll();
        EXPECT_TRUE(operation->IsListed());
    }
    WWWDownloadOperation::Shutdown();
}

// Feeds after a failure reach nothing but still count, past 4 GiB without wrapping.
TEST_F(StreamedDownloads, TheCountOfFedBytesPassesFourGiB)
{
    const std::string huge = WithClaim(*m_Bundle, uint64_t(1) << 36);
    auto* operation = new WWWDownloadOperation("http://h/x.bundle", 0, 0, 0, false);
    operation->Feed(reinterpret_cast<const uint8_t*>(huge.data()), uint32_t(huge.size()), false);
    operation->Feed(nullptr, 0, true);
    // The feeds below depend on this. They pass a length far larger than the buffer behind the
    // pointer, which works only because a failed operation counts the bytes without reading them.
    ASSERT_TRUE(operation->IsFailed());
    for (int i = 0; i < 2; ++i)
        operation->Feed(reinterpret_cast<const uint8_t*>(huge.data()), UINT32_MAX, false);
    // The two feeds add 8589934590 bytes. A 32-bit count would wrap and end at huge.size() - 2.
    EXPECT_EQ(operation->GetBytesFed(), huge.size() + 2 * uint64_t{UINT32_MAX});
    WWWDownloadOperation::Shutdown();
}

TEST(WWWDownloadOperationList, ShutdownFreesTheUnheldAndKeepsTheHeldAlive)
{
    // Counts are compared with this start value, so operations that already live elsewhere in the
    // process do not matter.
    const int32_t before = WWWDownloadOperation::GetLiveCount();
    auto* unheld = new WWWDownloadOperation("http://h/a", 0, 0, 0, false);
    auto* held = new WWWDownloadOperation("http://h/b", 0, 0, 0, false);
    // The list has one reference and this adds a second. Shutdown drops the list's, which ends the
    // unheld operation and leaves this one alive but unlisted.
    held->AddRef();
    EXPECT_EQ(WWWDownloadOperation::GetLiveCount(), before + 2);
    EXPECT_TRUE(unheld->IsListed());
    WWWDownloadOperation::Shutdown();
    EXPECT_EQ(WWWDownloadOperation::GetLiveCount(), before + 1);
    EXPECT_FALSE(held->IsListed());
    // Being dropped from the list does not finish an operation: nobody completed its stream, so it
    // is not done.
    EXPECT_FALSE(held->IsDone());
    held->Release();
    EXPECT_EQ(WWWDownloadOperation::GetLiveCount(), before);
    // A list made again after the clean-up works as the first one.
    auto* again = new WWWDownloadOperation("http://h/c", 0, 0, 0, false);
    EXPECT_TRUE(again->IsListed());
    WWWDownloadOperation::Shutdown();
    EXPECT_EQ(WWWDownloadOperation::GetLiveCount(), before);
}

TEST(WebRequestUrls, LoseTheirUserInformationInErrorTexts)
{
    // User information ends at the last "@" before the path, so "a@b@h" leaves "h". An "@" in the
    // path or the query stays, and a text without a scheme comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:pass@h:80/a?b=c@d", "http://h:80/a?b=c@d"},
        {"https://u@h/x", "https://h/x"},
        {"http://a@b@h/x", "http://h/x"},
        {"http://h/path@x", "http://h/path@x"},
        {"http://h", "http://h"},
        {"http://u:p@h", "http://h"},
        {"no scheme@h", "no scheme@h"},
    };
    for (const auto& [url, shown] : cases)
    {
        SCOPED_TRACE(url);
        EXPECT_EQ(WWW::UrlWithoutUserInfo(url), shown);
    }
    // The explicit lengths keep the NUL inside the strings. A signature counts only with its NUL
    // directly behind it: "MirelFS" alone fails, and so does "MirelFSX" with a NUL, while bytes
    // after the NUL do not matter.
    const std::pair<std::string, bool> signatures[] = {
        {std::string("MirelFS\0x", 9), true}, {std::string("MirelWeb\0", 9), true},
        {std::string("MirelRaw\0", 9), true}, {std::string("MirelArchive\0", 13), true},
        {"MirelFS", false},                    {std::string("MirelFSX\0", 9), false},
        {std::string("Mirel\0", 6), false},    {"", false},
    };
    for (const auto& [bytes, archive] : signatures)
    {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(WWW::IsArchiveSignature(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), archive);
    }
}
// A coroutine's wait on a request, as the coroutine machinery makes it, over a time manager and a
// delayed-call manager driven frame by frame.
struct Wait
{
    // Not a counted reference. Once the wait has ended the request may be gone, so it must not be
    // used after cleanedUp has risen.
    WWW* request = nullptr;
    int frame = 0;
    int continuedAt = -1;
    int continued = 0;
    int cleanedUp = 0;
    // This and the size are taken inside the callback, while the request is sure to exist, and are
    // checked after the wait has ended.
    bool doneWhenContinued = false;
    size_t bytesWhenContinued = 0;
};

void Continue(Object*, void* userData)
{
    auto* wait = static_cast<Wait*>(userData);
    ++wait->continued;
    wait->continuedAt = wait->frame;
    wait->doneWhenContinued = wait->request->IsDone();
    wait->bytesWhenContinued = wait->request->GetSize();
}

// Runs once at the end of a wait, whether it continued or was cancelled.
void EndWait(void* userData)
{
    ++static_cast<Wait*>(userData)->cleanedUp;
}

class CoroutineWaits : public StreamedDownloads
{
protected:
    void SetUp() override
    {
        StreamedDownloads::SetUp();
        m_Time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetToDefaults();
        m_Time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerDelayedCallManager, m_Calls);
        // Plays the part of the behaviour that owns the coroutine. Its instance id is what the
        // waits are cancelled by.
        m_Behaviour = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        // The delayed-call manager goes first, while the behaviour and the time manager that its
        // calls may refer to still exist. The base fixture is taken down last.
        DestroySingleObject(m_Calls);
        SetGlobalManager(kManagerDelayedCallManager, nullptr);
        DestroySingleObject(m_Behaviour);
        DestroySingleObject(m_Time);
        SetGlobalManager(kManagerTimeManager, nullptr);
        StreamedDownloads::TearDown();
    }
    void Frame(Wait& wait)
    {
        // The frame number rises before the calls run, so a callback records the frame it runs in.
        // Time is updated ahead of the pass as well.
        ++wait.frame;
        m_Time->Update();
        m_Calls->RunPass(DelayedCallMode::Frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Behaviour = nullptr;
};

TEST_F(CoroutineWaits, AWaitContinuesInTheFirstFrameAfterTheDownloadIsDone)
{
    Wait wait;
    wait.request = WWW::Create(m_Server.BaseUrl() + "/megabyte", nullptr, -1);
    WWW::CallWhenDone(wait.request, &Continue, m_Behaviour, &wait, &EndWait);
    // The script lets go at once; the wait keeps the request.
    WWW::Release(wait.request);
    int firstDoneFrame = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The end of the wait is checked before the request is touched, because the wait holds its
    // last reference.
    while (wait.cleanedUp == 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (firstDoneFrame < 0 && wait.request->IsDone())
            firstDoneFrame = wait.frame + 1;
        Frame(wait);
    }
    ASSERT_EQ(wait.cleanedUp, 1);
    EXPECT_EQ(wait.continued, 1);
    EXPECT_TRUE(wait.doneWhenContinued);
    EXPECT_EQ(wait.bytesWhenContinued, size_t(1) << 20);
    // Never before it is done (above), never later than the first frame after it was seen done.
    // On a loaded machine the download may end inside the frame that continues it, before the loop
    // saw it done.
    if (firstDoneFrame > 0)
    {
        EXPECT_LE(wait.continuedAt, firstDoneFrame);
    }
    // One more frame shows that a finished wait is not called again.
    Frame(wait);
    EXPECT_EQ(wait.continued, 1);
}

TEST_F(CoroutineWaits, AStoppedWaitFreesTheRunningRequest)
{
    // The rounds stop the wait after zero to three frames, so the first one cancels it before any
    // pass has looked at the request.
    for (int round = 0; round < 4; ++round)
    {
        Wait wait;
        wait.request = WWW::Create(m_Server.BaseUrl() + "/megabyte", nullptr, -1);
        WWW::CallWhenDone(wait.request, &Continue, m_Behaviour, &wait, &EndWait);
        WWW::Release(wait.request);
        for (int i = 0; i < round; ++i)
            Frame(wait);
        // The coroutine stops (its behaviour goes): the wait's end drops the last reference, with
        // the transfer perhaps still running.
        m_Calls->CancelCalls(m_Behaviour->GetInstanceID(), &WWW::PollDone);
        // The count is one on either path: the cancellation ends a pending wait, and a wait that
        // had already continued was ended then. Nothing may keep the pointer to the local wait
        // beyond this round.
        EXPECT_EQ(wait.cleanedUp, 1);
        EXPECT_LE(wait.continued, 1);
    }
}
} // namespace
