#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/System/ManagedUri.h"
#include "ScriptAPI/Network/WWW.h"

#include <cstdint>

// The game's save files under the persistent data path (read anew on every call): whole-file
// bytes, UTF-16 text and line lists, folders, and the path-splitting operations; beside it the
// text loader. The separator is the slash.
//
// Write replaces a file atomically: the bytes go to a new hidden file of the write's own beside the
// target (its name starts with "."; cloud listings skip such names), are flushed to the disk,
// renamed over the target and the folder is flushed, so a crash at any point leaves either the old
// or the new content, and a finished write leaves no file of its own beside the target. Processes
// saving one name take turns on a hidden lock file beside it, and no file is written once it holds
// a name of the store's, so a reader never sees a file change; hidden names of long names stay
// within the name limit. The hidden copy of the replaced content that earlier builds kept
// (kTemporarySuffix) goes at the next write of its name, and with the file at Delete. Names may come from lists that other devices
// wrote: every call that touches the disk acts only strictly inside the persistent data path, after
// resolving "..", other rooted paths and links, and raises ArgumentException for any other name.
// Without a persistent data path nothing exists and every other call raises IOException.
// File-system failures reach the caller as the core library's exceptions. Main thread.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;
using System::String;
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<String>>;

class LocalFileStore final : public System::Object
{
    MIREL_CLASS(LocalFileStore, System::Object, "Game.Persistence", "LocalFileStore")

    // The stored forms: fixed once, since files written with them must read back.
    static constexpr const char16_t* kNormalizedSeparator = u"\\";
    static constexpr const char16_t* kLineSeparator = u"\r\n";
    static constexpr const char16_t* kLineRemoved = u"\r";
    static constexpr const char16_t* kDirectoryPattern = u"^.*[/\\\\]";
    // The path up to and including the full stop of its last part's extension.
    static constexpr const char16_t* kExtensionPattern = u"^.*\\.(?=[^./\\\\]*$)";
    // The copy of the content the last write replaced that earlier builds kept: "." + the target's
    // name + this suffix (the name's start and a hash of it when that passes the name limit).
    static constexpr const char* kTemporarySuffix = ".tmp";
    // A write's own new file: "." + the target's name + "." + eight hexadecimal digits + this.
    static constexpr const char* kWriteSuffix = ".new";
    // The lock file of a name's writes, there only while one runs.
    static constexpr const char* kLockSuffix = ".lock";
    static constexpr int32_t kCopyBufferSize = 1024;
    // What a network-share URI gets after its first five characters ("file:"), so that the
    // request reads the share's path ("file:////host/share/...").
    static constexpr const char16_t* kShareUriInsert = u"//";

    // Called with the write's own file's path after its bytes are on the disk and before it is
    // renamed over the target, with the name's lock held; tests stop a writer here. A hook that
    // throws ends the write: that file is removed and the target keeps its content.
    using ReplaceHook = Mirel::ScriptRuntime::Delegate<void(Ref<String>)>;
    MIREL_STATIC_FIELD(Ref<ReplaceHook>, BeforeReplace);

    // Every backslash becomes a slash, then one trailing slash goes; null raises
    // ArgumentNullException.
    static Ref<String> Normalize(Ref<String> path);
    // A rooted name (one that begins with a slash, or with a drive letter, a colon and a slash)
    // unchanged, a name that already begins with the root unchanged, otherwise the root, a slash
    // and the name.
    static Ref<String> GetPath(Ref<String> name);
    static bool Exists(Ref<String> name);
    static Ref<ByteArray> Read(Ref<String> name);
    // Read for a save of a known kind: IOException, without reading on, for anything but a regular
    // file (a FIFO is opened without waiting for a writer, a link to a device is refused) and for
    // a file longer than maxLength bytes.
    static Ref<ByteArray> ReadAtMost(Ref<String> name, int32_t maxLength);
    static void Write(Ref<String> name, Ref<ByteArray> bytes);
    static void Delete(Ref<String> name);
    // Moves the file (or whatever is) at the name aside to the first free name of "<name><suffix>",
    // then "<name><suffix>.1" to ".<limit - 1>", never over anything there; that name, or null when
    // all are taken. File-system failures raise.
    static Ref<String> MoveAside(Ref<String> name, Ref<String> suffix, int32_t limit);
    // The names directly under the persistent data path that have a write's new file or a lock file
    // beside them (a write under way, or one whose process ended in it); names whose hidden names
    // had to be shortened are not given back. Empty without a persistent data path.
    static Ref<TextArray> GetNamesWithWriteFiles();
    // When no write of the name holds its lock, removes the files that unfinished writes of it left
    // (new files and the lock file) and returns true; false, touching nothing, while a write holds
    // it.
    static bool RemoveLeftoversOf(Ref<String> name);
    static void CreateDirectory(Ref<String> path);
    static void DeleteDirectory(Ref<String> path);
    static bool DirectoryExists(Ref<String> path);
    // UTF-16 code units, low byte first, no byte-order mark.
    static void WriteText(Ref<String> name, Ref<String> text);
    static void WriteLines(Ref<String> name, Ref<TextArray> lines);
    // An odd byte count raises ArgumentException.
    static Ref<String> ReadText(Ref<String> name);
    static Ref<TextArray> ReadLines(Ref<String> name);
    // Everything the stream has left, in a new expandable memory stream at position 0.
    static Ref<System::IO::MemoryStream> CopyStreamToMemory(Ref<System::IO::Stream> stream);
    // The directory part with its final slash; empty without a slash or backslash.
    static Ref<String> GetDirectory(Ref<String> path);
    static Ref<String> GetFileName(Ref<String> path);
    static Ref<String> GetFileNameWithoutExtension(Ref<String> path);
    // "." and the text after the last full stop; null without a full stop.
    static Ref<String> GetExtension(Ref<String> name);
    // The path without the extension of its last part (its directory kept); the path itself when
    // that part has no full stop.
    static Ref<String> GetPathWithoutExtension(Ref<String> path);
    // The low bytes of a, b and c in bits 0-7, 8-15 and 16-23, d shifted left by 24.
    static int32_t PackWord(int32_t a, int32_t b, int32_t c, int32_t d);
    static int32_t ExclusiveOr(int32_t a, int32_t b) { return a ^ b; }
    // A started web request for the URI's absolute form (a network share's with kShareUriInsert
    // after its scheme); null raises ArgumentNullException.
    static Ref<MirelEngine::WWW> FileUriRequest(Ref<System::Uri> uri);

    MIREL_METHOD(Normalize)
    MIREL_METHOD(GetPath)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(ReadAtMost)
    MIREL_METHOD(Write)
    MIREL_METHOD(Delete)
    MIREL_METHOD(MoveAside)
    MIREL_METHOD(GetNamesWithWriteFiles)
    MIREL_METHOD(RemoveLeftoversOf)
    MIREL_METHOD(CreateDirectory)
    MIREL_METHOD(DeleteDirectory)
    MIREL_METHOD(DirectoryExists)
    MIREL_METHOD(WriteText)
    MIREL_METHOD(WriteLines)
    MIREL_METHOD(ReadText)
    MIREL_METHOD(ReadLines)
    MIREL_METHOD(CopyStreamToMemory)
    MIREL_METHOD(GetDirectory)
    MIREL_METHOD(GetFileName)
    MIREL_METHOD(GetFileNameWithoutExtension)
    MIREL_METHOD(GetExtension)
    MIREL_METHOD(GetPathWithoutExtension)
    MIREL_METHOD(PackWord)
    MIREL_METHOD(ExclusiveOr)
    MIREL_METHOD(FileUriRequest)

    // The full path of a name for every call that touches the disk: GetPath's, refused with
    // ArgumentException unless it lies strictly inside the persistent data path once "." and ".."
    // are applied and the links of its existing folders are followed; IOException when there is no
    // persistent data path.
    static Ref<String> GetContainedPath(Ref<String> name);
};

// Reads a file or a web location into text.
class TextLoader final : public System::Object
{
    MIREL_CLASS(TextLoader, System::Object, "Game.Persistence", "TextLoader")

    // A location holding this is a web location.
    static constexpr const char16_t* kUrlSchemeMarker = u"://";

    using LoadedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<String>)>;
    using FailedHandler = Mirel::ScriptRuntime::Delegate<void()>;

    // UTF-8 without a byte-order mark, replacing malformed bytes.
    static Ref<System::Text::Encoding> get_Encoding();
    // A routine. A web location (one holding kUrlSchemeMarker) is requested and waited for; its
    // text is the result, or its error text is logged as an error and onFailed runs. Any other
    // location is a file, read at once as UTF-8 text; on failure onFailed runs (without a log
    // line). onLoaded (when given) then runs with the text, the empty text after a failure.
    static Ref<System::Collections::IEnumerator> LoadText(Ref<String> location, Ref<LoadedHandler> onLoaded,
                                                          Ref<FailedHandler> onFailed);
    MIREL_METHOD(get_Encoding)
    MIREL_METHOD(LoadText)

    MIREL_STATIC_FIELD_F(Ref<System::Text::Encoding>, s_Encoding, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Game::Persistence
