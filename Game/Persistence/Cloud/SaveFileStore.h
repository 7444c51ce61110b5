#pragma once

#include "Game/Persistence/Cloud/CloudContext.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

// The cloud-aware file store behind the cloud sync's file calls. The local file is the file of
// record: reads and existence tests look only at it, and every write and delete changes it at once;
// while the cloud store is available a write or delete is mirrored there in the background (retried,
// then dropped: the next transfer brings both sides together), and with a store that keeps time
// stamps a write records when this device wrote the file. Every local change raises Changed. Beside
// it the save root that every save path lies under (one for the process, the persistent data path
// unless set). Main thread.
namespace Game::Persistence
{
using ChangedHandler = Mirel::ScriptRuntime::Delegate<void()>;

class SaveFileStore final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SaveFileStore, System::Object, "Game.Persistence", "SaveFileStore")
    SaveFileStore() = default;
    explicit SaveFileStore(Ref<CloudContext> cloudContext) : context(cloudContext) {}

    static constexpr const char* kLocalTimeFormat = "yyyy-MM-dd HH:mm:ss";

    MIREL_FIELD_F(Ref<CloudContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Changed, Mirel::ScriptRuntime::kFieldPrivate);
    // With slashes only; empty until first needed.
    MIREL_STATIC_FIELD(Ref<String>, rootPath);

    // The root, set first to the persistent data path when it is empty.
    static Ref<String> GetRootPath();
    // Every backslash becomes a slash; null stores the empty root.
    static void SetRootPath(Ref<String> path);
    static Ref<String> GetFullPath(Ref<String> name);
    // The path relative to the root, slash-separated ("a.dat", "Replays/b.dat"; a path outside the
    // root climbs with ".."); a path that is not rooted as the root is raises ArgumentException.
    static Ref<String> GetRelativePath(Ref<String> path);
    static Ref<String> FormatLocalTime(System::DateTime time);

    bool Exists(Ref<String> path);
    Ref<ByteArray> Read(Ref<String> path);
    // Read for a save of a known kind, refusing as the local file store's ReadAtMost does.
    Ref<ByteArray> ReadAtMost(Ref<String> path, int32_t maxLength);
    void Write(Ref<String> path, Ref<ByteArray> bytes);
    // A file that is not there: nothing at all. Its time stamp stays.
    void Delete(Ref<String> path);
    void CreateFolder(Ref<String> path);
    void add_Changed(Ref<ChangedHandler> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<ChangedHandler> handler) { Changed -= handler.Get(); }

    // The names of the regular files directly in the folder, in name order, without the hidden
    // ones (a write's own files and kept copies begin with "."); empty when there is no folder.
    static Ref<TextArray> ListFiles(Ref<String> folder);

    MIREL_METHOD(GetRootPath)
    MIREL_METHOD(SetRootPath)
    MIREL_METHOD(GetFullPath)
    MIREL_METHOD(GetRelativePath)
    MIREL_METHOD(FormatLocalTime)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(ReadAtMost)
    MIREL_METHOD(Write)
    MIREL_METHOD(Delete)
    MIREL_METHOD(CreateFolder)
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)
    MIREL_METHOD(ListFiles)

private:
    void RaiseChanged();
    // Starts the background cloud call on the context's host; its first attempt runs now.
    void Mirror(Ref<Mirel::ScriptRuntime::Delegate<Ref<ICloudOperation>()>> start);
};

} // namespace Game::Persistence
