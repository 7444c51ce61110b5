// The cloud transfers: a download lands under the save root only for a plain relative cloud name (a
// name from another device that climbs out, is rooted or holds control characters writes nothing at
// all), and the worker brings a save folder and the loopback cloud together in its three modes.
#include "Game/Persistence/Cloud/CloudFileRoutines.h"
#include "Game/Persistence/Cloud/CloudTransferWorker.h"
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Game/Framework/UI/UIView.h"
#include "Tests/Game/Profile/CloudTestStore.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

// Scripts of the transfer suite, in its own "CloudTransferTests.dll".
namespace transfer_test
{
// Counts what its storage helper tells it and keeps the last value.
class HiddenRecorder final : public Game::Persistence::ViewHiddenReceiver
{
    MIREL_CLASS(HiddenRecorder, Game::Persistence::ViewHiddenReceiver, "CloudTransferTests", "HiddenRecorder")
    MIREL_FIELD(int32_t, told) = 0;
    MIREL_FIELD(bool, hidden) = false;
    void set_ViewHidden(bool value) override
    {
        ++told;
        hidden = value;
    }
    MIREL_METHOD(set_ViewHidden)
};

void RegisterTransferTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<HiddenRecorder>(image);
}
} // namespace transfer_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::ByteArray;
using Game::Persistence::CloudContext;
using Game::Persistence::CloudFileRoutines;
using Game::Persistence::CloudStorageHelper;
using Game::Persistence::ICloudOperation;
using Game::Persistence::ICloudStore;
using Game::Persistence::OfflineCloudStore;
using profile_test::Text;
using SR::Ref;

class CloudTransferTest : public profile_test::SaveFolderTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("CloudTransferTests.dll", &transfer_test::RegisterTransferTestClasses); }
    Ref<ICloudOperation> Download(const std::string& bytes)
    {
        Ref<ICloudOperation> operation = SR::New<ICloudOperation>();
        operation->IsDone = true;
        operation->Succeeded = true;
        operation->Bytes = ByteArray::New(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            (*operation->Bytes)[int32_t(i)] = uint8_t(bytes[i]);
        return operation;
    }
    Ref<CloudContext> Context()
    {
        Ref<ICloudStore> store = SR::RefCast<ICloudStore>(Ref<System::Object>(SR::New<OfflineCloudStore>()));
        return SR::New<CloudContext>(nullptr, store, 1);
    }
    // Every entry under the save root, one path a line.
    std::string Tree()
    {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Root))
            all += std::filesystem::relative(entry.path(), m_Root).string() + "\n";
        return all;
    }
};

TEST_F(CloudTransferTest, AHostileCloudNameWritesNothingLocally)
{
    const std::string hostile[] = {"../x",      "/etc/x",     "a/../../b", "a/./b",  "a//b",     "\\x",
                                   "C:/x",      "a/\x01x",    "line\nx",   "tab\tx", "del\x7fx", "..",
                                   "a/b/",      "",           "x/..\\..\\y"};
    for (const std::string& name : hostile)
    {
        TakeLog();
        // A refused file is not kept: the transfer counts it as failed.
        Ref<CloudContext> context = Context();
        CloudFileRoutines::SaveDownloaded(context, Download("evil"), Text(m_Root), Text(name));
        EXPECT_EQ(Tree(), "") << "name: " << name;
        EXPECT_NE(TakeLog().find("Cloud download refused"), std::string::npos) << "name: " << name;
        EXPECT_EQ(context->failedOperations, 1) << "name: " << name;
        EXPECT_FALSE(CloudFileRoutines::IsPlainCloudName(Text(name))) << "name: " << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/../x"));
}

// The names a transfer may make files of here: a name that is not plain, one the store refuses (a
// backslash, which is also a slash to the local store, or a dollar sign), one that was not UTF-8
// (the listing's text holds the replacement character for it), one with a part past the file
// system's name limit, or one under a folder that another listed name takes as a file is left out
// and logged; the others keep their order.
TEST_F(CloudTransferTest, OnlyNamesThatCanBeFilesHereAreKeepable)
{
    const std::string longPart(NAME_MAX + 1, 'n');
    const std::string longestPart(NAME_MAX, 'n');
    const std::vector<std::string> listed = {"profile.dat", "odd//name.dat", "x",
                                             "x/y.dat",     longPart,        "Bridges/" + longestPart,
                                             "a/b/c",       "../up",         "a\\b/c",
                                             "x\\z.dat",    "dollar$.dat",   "bad\xEF\xBF\xBD.dat"};
    Ref<Game::Persistence::NameList> names = Game::Persistence::NameList::New();
    for (const std::string& name : listed)
        names->Add(Text(name));
    TakeLog();
    Ref<Game::Persistence::NameList> kept = CloudFileRoutines::KeepableNames(names);
    const std::string log = TakeLog();
    std::string keptText;
    for (int32_t i = 0; i < kept->get_Count(); ++i)
        keptText += kept->get_Item(i)->ToUTF8() + ";";
    EXPECT_EQ(keptText, "profile.dat;x;Bridges/" + longestPart + ";a/b/c;");
    for (const std::string& name :
         {std::string("odd//name.dat"), std::string("x/y.dat"), longPart, std::string("../up"), std::string("a\\b/c"),
          std::string("x\\z.dat"), std::string("dollar$.dat"), std::string("bad\xEF\xBF\xBD.dat")})
        EXPECT_NE(log.find("cannot be kept here: \"" + name + "\""), std::string::npos) << name;
}

TEST_F(CloudTransferTest, NamesWithAnIgnorePrefixAreIgnoredAndLogged)
{
    for (const char* prefix : CloudStorageHelper::kIgnorePrefixes)
    {
        TakeLog();
        EXPECT_TRUE(CloudStorageHelper::IsIgnored(Text(std::string(prefix) + "file"), true)) << prefix;
        EXPECT_NE(TakeLog().find(std::string(prefix) + "file"), std::string::npos) << prefix;
    }
    EXPECT_FALSE(CloudStorageHelper::IsIgnored(Text("profile.dat"), true));
    EXPECT_EQ(TakeLog(), "");
}

// As a component the helper tells the receiver beside it that its view is hidden while the view has
// no visible state and after a hide, and that it is not after a show; with the view gone it tells
// nothing.
TEST_F(CloudTransferTest, TheStorageHelperTellsItsReceiverWhetherTheViewIsHidden)
{
    Ref<MirelEngine::GameObject> screen = MakeGameObject("Screen");
    screen->SetActive(false);
    Ref<Tarnwell::UIView> view = AddScript<Tarnwell::UIView>(screen);
    Ref<transfer_test::HiddenRecorder> receiver = AddScript<transfer_test::HiddenRecorder>(screen);
    Ref<CloudStorageHelper> helper = AddScript<CloudStorageHelper>(screen);
    screen->SetActive(true);
    Frames(2);
    EXPECT_GT(receiver->told, 0) << "no visible state yet";
    EXPECT_TRUE(receiver->hidden);

    const struct
    {
        Tarnwell::OptionalBool visible;
        bool hidden;
    } cases[] = {{Tarnwell::OptionalBool::Of(true), false},
                 {Tarnwell::OptionalBool::Of(false), true},
                 {Tarnwell::OptionalBool::Of(true), false},
                 {Tarnwell::OptionalBool::None(), true}};
    for (const auto& c : cases)
    {
        receiver->told = 0;
        view->SetVisible(c.visible);
        Frames(2);
        EXPECT_GT(receiver->told, 0) << c.visible.hasValue << c.visible.value;
        EXPECT_EQ(receiver->hidden, c.hidden) << c.visible.hasValue << c.visible.value;
    }

    view->SetVisible(Tarnwell::OptionalBool::Of(true));
    Frames(2);
    MirelEngine::Object::ObjectDestroyImmediateOneArg(Ref<MirelEngine::Object>(view.Get()));
    receiver->told = 0;
    helper->OnDependenciesChanged();
    EXPECT_EQ(receiver->told, 0);
    EXPECT_FALSE(receiver->hidden);
    TakeLog();
}
} // namespace

namespace
{
// A plain name, also one in a subfolder that is not there yet, lands under the save root as it is,
// with the root given as the worker gives it (a slash at its end) or without one.
TEST_F(CloudTransferTest, APlainCloudNameLandsUnderTheSaveRoot)
{
    for (const std::string& root : {m_Root + "/", m_Root})
        for (const std::string name : {"profile.dat", "Replays/level 1.dat"})
        {
            const std::string bytes = "bytes of " + name + " under " + root;
            EXPECT_TRUE(CloudFileRoutines::IsPlainCloudName(Text(name))) << name;
            EXPECT_EQ(profile_test::Raised([&] {
                          CloudFileRoutines::SaveDownloaded(Context(), Download(bytes), Text(root), Text(name));
                      }),
                      "")
                << name;
            EXPECT_EQ(profile_test::FileText(m_Root + "/" + name), bytes);
        }
}
} // namespace

namespace
{
using Game::Persistence::CloudTransferWorker;
using Game::Persistence::NameList;
namespace TransferMode = Game::Persistence::TransferMode;

class CloudTransferSyncTest : public cloud_test::CloudFolderTest
{
protected:
    // Syncs the given save folder in the mode and returns the progress reported, one digit a sixth.
    std::string Sync(const std::string& root, int32_t mode)
    {
        Game::Persistence::SaveFileStore::SetRootPath(Text(root));
        Ref<CloudTransferWorker> worker = SR::New<CloudTransferWorker>(Context());
        std::string reported;
        std::string* progress = &reported;
        worker->add_Progress(Game::Persistence::ProgressHandler::FromLambda(
            [progress](float value) { *progress += char('0' + int(value * 6.0f + 0.5f)); }));
        RunOnHost(worker->Sync(mode), 20);
        EXPECT_FALSE(worker->IsBusy());
        TakeLog();
        return reported;
    }
};

// The save made in one profile folder reaches the cloud and, with a sync, a second folder; the
// second folder's own file is not uploaded when the cloud already holds files.
TEST_F(CloudTransferSyncTest, ASaveInOneFolderAppearsInASecondAfterASync)
{
    Connect();
    WriteLocal(m_Root + "/DeviceA/profile.dat", "from A");
    WriteLocal(m_Root + "/DeviceA/Replays/level 1.dat", "replay A");
    WriteLocal(m_Root + "/DeviceA/.profile.dat.tmp", "kept");
    EXPECT_EQ(Sync(m_Root + "/DeviceA", TransferMode::kPullOrSeed), "0123456");
    EXPECT_EQ(CloudFile("profile.dat"), "from A");
    EXPECT_EQ(CloudFile("Replays$level 1.dat"), "replay A");
    EXPECT_FALSE(InCloud(".profile.dat.tmp"));

    WriteLocal(m_Root + "/DeviceB/bridge-2.dat", "only B");
    Sync(m_Root + "/DeviceB", TransferMode::kPullOrSeed);
    EXPECT_EQ(profile_test::FileText(m_Root + "/DeviceB/profile.dat"), "from A");
    EXPECT_EQ(profile_test::FileText(m_Root + "/DeviceB/Replays/level 1.dat"), "replay A");
    EXPECT_FALSE(InCloud("bridge-2.dat"));
    System::DateTime stamp;
    EXPECT_TRUE(Game::Persistence::CloudTimeStamps::TryGet(Text("Replays/level 1.dat"), stamp));
}

// Replacing the cloud deletes its listed files first (an ignored one is never listed, so it stays)
// and uploads the folder's; replacing the local files downloads over them and keeps the others.
TEST_F(CloudTransferSyncTest, TheReplaceModesOverwriteOneSide)
{
    Connect();
    WriteLocal(m_Cloud + "/old.dat", "cloud only");
    WriteLocal(m_Cloud + "/.hidden", "ignored");
    WriteLocal(m_Cloud + "/profile.dat", "cloud");
    WriteLocal(m_Root + "/Dev/profile.dat", "local");
    WriteLocal(m_Root + "/Dev/mine.dat", "local only");
    EXPECT_EQ(Sync(m_Root + "/Dev", TransferMode::kReplaceLocal), "0123456");
    EXPECT_EQ(profile_test::FileText(m_Root + "/Dev/profile.dat"), "cloud");
    EXPECT_EQ(profile_test::FileText(m_Root + "/Dev/mine.dat"), "local only");
    EXPECT_EQ(profile_test::FileText(m_Root + "/Dev/old.dat"), "cloud only");
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/Dev/.hidden"));

    std::filesystem::remove(m_Root + "/Dev/old.dat");
    WriteLocal(m_Root + "/Dev/profile.dat", "local again");
    EXPECT_EQ(Sync(m_Root + "/Dev", TransferMode::kReplaceCloud), "0123456");
    EXPECT_FALSE(InCloud("old.dat"));
    EXPECT_EQ(CloudFile(".hidden"), "ignored");
    EXPECT_EQ(CloudFile("profile.dat"), "local again");
    EXPECT_EQ(CloudFile("mine.dat"), "local only");
}

// Unavailable: progress 0 and 6 only and nothing moves. A second sync while one runs raises. An
// upload that the cloud refuses every time still writes the bytes it read back to the local file.
TEST_F(CloudTransferSyncTest, UnavailableBusyAndRefusedSyncs)
{
    WriteLocal(m_Root + "/Dev/profile.dat", "local");
    EXPECT_EQ(Sync(m_Root + "/Dev", TransferMode::kPullOrSeed), "06");
    EXPECT_FALSE(InCloud("profile.dat"));

    Connect();
    Ref<CloudTransferWorker> worker = SR::New<CloudTransferWorker>(Context());
    m_Host->StartCoroutine(worker->Sync(TransferMode::kPullOrSeed));
    EXPECT_TRUE(worker->IsBusy());
    EXPECT_EQ(profile_test::Raised([&] { worker->Sync(TransferMode::kPullOrSeed)->MoveNext(); }),
              "InvalidOperationException");
    Frames(20);
    EXPECT_FALSE(worker->IsBusy());
    EXPECT_EQ(CloudFile("profile.dat"), "local");

    WriteLocal(m_Root + "/Dev/a$b.dat", "refused");
    const auto before = std::filesystem::last_write_time(m_Root + "/Dev/a$b.dat");
    std::filesystem::last_write_time(m_Root + "/Dev/a$b.dat", before - std::chrono::hours(1));
    std::filesystem::remove(m_Cloud + "/profile.dat");
    Sync(m_Root + "/Dev", TransferMode::kPullOrSeed);
    EXPECT_FALSE(InCloud("a$b.dat"));
    EXPECT_EQ(profile_test::FileText(m_Root + "/Dev/a$b.dat"), "refused");
    EXPECT_GT(std::filesystem::last_write_time(m_Root + "/Dev/a$b.dat"), before - std::chrono::hours(1));
}

// A local file that goes between the listing and its upload is a failed operation: the sync ends,
// not busy and not succeeded, and the other files are uploaded.
TEST_F(CloudTransferSyncTest, AFileGoneBeforeItsUploadFailsTheSyncButEndsIt)
{
    Connect();
    WriteLocal(m_Root + "/Dev/profile.dat", "local");
    WriteLocal(m_Root + "/Dev/gone.dat", "soon gone");
    Game::Persistence::SaveFileStore::SetRootPath(Text(m_Root + "/Dev"));
    Ref<CloudTransferWorker> worker = SR::New<CloudTransferWorker>(Context());
    const std::string gone = m_Root + "/Dev/gone.dat";
    const std::string* path = &gone;
    worker->add_Progress(Game::Persistence::ProgressHandler::FromLambda([path](float value) {
        // Step 4: the lists are made, the uploads not started.
        if (int(value * 6.0f + 0.5f) == 4)
            std::filesystem::remove(*path);
    }));
    RunOnHost(worker->Sync(TransferMode::kPullOrSeed), 20);
    const std::string log = TakeLog();
    EXPECT_FALSE(worker->IsBusy()) << log;
    EXPECT_FALSE(worker->get_Succeeded()) << log;
    EXPECT_NE(log.find("Cloud upload of \"gone.dat\" failed on this device"), std::string::npos) << log;
    EXPECT_EQ(CloudFile("profile.dat"), "local");
    EXPECT_FALSE(InCloud("gone.dat"));
}

// A save or a delete made in any frame of a transfer (before its step reads the file, while the
// cloud answers, after it) is what the local file and the cloud end with, through either provider
// and in every mode: seeding an empty cloud or replacing the cloud uploads the file, pulling from
// a cloud that holds it or replacing the local files downloads it.
TEST_F(CloudTransferSyncTest, ASaveDuringATransferIsWhatBothSidesEndWith)
{
    Connect();
    const std::string folder = m_Root + "/Dev";
    const std::string path = folder + "/profile.dat";
    Game::Persistence::SaveFileStore::SetRootPath(Text(folder));
    Ref<Game::Persistence::ICloudDocumentStore> documents =
        AddScript<Game::Persistence::ICloudDocumentStore>(m_Host->get_gameObject());
    while (documents->Initialize()->MoveNext())
        ;
    const Ref<ICloudStore> stores[] = {m_Store, SR::RefCast<ICloudStore>(Ref<System::Object>(documents.Get()))};
    const struct
    {
        int32_t mode;
        bool cloudHoldsTheFile;
        const char* name;
    } transfers[] = {{TransferMode::kPullOrSeed, false, "seed"},
                     {TransferMode::kPullOrSeed, true, "pull"},
                     {TransferMode::kReplaceCloud, true, "replace the cloud"},
                     {TransferMode::kReplaceLocal, true, "replace the local files"}};
    for (const Ref<ICloudStore>& store : stores)
        for (const auto& transfer : transfers)
            for (const bool deletes : {false, true})
                for (int frames = 0; frames < 12; ++frames)
                {
                    const bool pull = transfer.cloudHoldsTheFile;
                    for (const auto& entry : std::filesystem::directory_iterator(m_Cloud))
                        std::filesystem::remove_all(entry.path());
                    WriteLocal(path, "older save");
                    if (pull)
                        WriteLocal(m_Cloud + "/profile.dat", "cloud save");
                    Ref<CloudContext> context =
                        SR::New<CloudContext>(Ref<MirelEngine::MonoBehaviour>(m_Host.Get()), store, 2);
                    Ref<CloudTransferWorker> worker = SR::New<CloudTransferWorker>(context);
                    Ref<Game::Persistence::SaveFileStore> saves = SR::New<Game::Persistence::SaveFileStore>(context);
                    m_Host->StartCoroutine(worker->Sync(transfer.mode));
                    Frames(frames);
                    if (deletes)
                        saves->Delete(Text(path));
                    else
                        saves->Write(Text(path), cloud_test::Bytes("newer save"));
                    Frames(20);
                    const std::string log = TakeLog();
                    const std::string what = std::string(store.Get() == m_Store.Get() ? "loopback, " : "documents, ") +
                                             transfer.name + ", " + (deletes ? "deleted" : "saved") + " after frame " +
                                             std::to_string(frames);
                    EXPECT_FALSE(worker->IsBusy()) << what;
                    EXPECT_EQ(profile_test::FileText(path), deletes ? "" : "newer save") << what << log;
                    EXPECT_EQ(CloudFile("profile.dat"), deletes ? "" : "newer save") << what << log;
                }
}

// The cloud may take an upload's bytes after a later save: here the store goes away while the
// upload's first attempt waits (that attempt is lost), the game saves meanwhile (so the save is not
// mirrored), and the store is back for the second attempt, which takes the older bytes. The upload
// then sends the save as well, so the cloud does not keep the older bytes for the next pull to
// bring down over the save.
TEST_F(CloudTransferSyncTest, AnUploadThatASaveOvertookSendsTheSaveToo)
{
    Connect();
    const std::string path = m_Root + "/Dev/profile.dat";
    WriteLocal(path, "older save");
    Game::Persistence::SaveFileStore::SetRootPath(Text(m_Root + "/Dev"));
    Ref<CloudTransferWorker> worker = SR::New<CloudTransferWorker>(Context());
    m_Host->StartCoroutine(worker->Sync(TransferMode::kPullOrSeed));
    const auto uploadBegun = [] {
        for (const std::string& line : Mirel::Services::TakeJournal())
            if (line.find("CloudStore.Write") == 0)
                return true;
        return false;
    };
    int frames = 0;
    for (; !uploadBegun() && frames < 20; ++frames)
        Frames(1);
    ASSERT_LT(frames, 20);
    Mirel::Services::SetCloudStoreFolder("");
    SR::New<Game::Persistence::SaveFileStore>(Context())->Write(Text(path), cloud_test::Bytes("newer save"));
    Connect();
    Frames(20);
    const std::string log = TakeLog();
    EXPECT_FALSE(worker->IsBusy()) << log;
    EXPECT_EQ(profile_test::FileText(path), "newer save") << log;
    EXPECT_EQ(CloudFile("profile.dat"), "newer save") << log;
}

// Every item starts at once and the runner ends when all handles are done; none ends it at once.
TEST_F(CloudTransferSyncTest, RunAllInParallelStartsEveryItemAndWaitsForAll)
{
    Ref<NameList> none = NameList::New();
    EXPECT_FALSE(CloudFileRoutines::RunAllInParallel(Ref<MirelEngine::MonoBehaviour>(m_Host.Get()), none, nullptr)
                     ->MoveNext());
    Ref<NameList> names = NameList::New();
    names->Add(Text("a"));
    names->Add(Text("b"));
    std::string startedText;
    std::string* started = &startedText;
    Ref<SR::ManagedArray<Ref<Tarnwell::CompletionHandle>>> handles =
        SR::ManagedArray<Ref<Tarnwell::CompletionHandle>>::New(2);
    Ref<System::Collections::IEnumerator> runner = CloudFileRoutines::RunAllInParallel(
        Ref<MirelEngine::MonoBehaviour>(m_Host.Get()), names,
        Game::Persistence::HandleRoutineFactory::FromLambda(
            [started, handles](Ref<System::String> name, Ref<Tarnwell::CompletionHandle> handle)
                -> Ref<System::Collections::IEnumerator> {
                (*handles)[int32_t(started->size())] = handle;
                *started += name->ToUTF8();
                return CloudFileRoutines::RunAllInParallel(nullptr, NameList::New(), nullptr);
            }));
    EXPECT_TRUE(runner->MoveNext());
    EXPECT_EQ(*started, "ab");
    (*handles)[0]->IsDone = true;
    EXPECT_TRUE(runner->MoveNext());
    (*handles)[1]->IsDone = true;
    EXPECT_FALSE(runner->MoveNext());
}
} // namespace
