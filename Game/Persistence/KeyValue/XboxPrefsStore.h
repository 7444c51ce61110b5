#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/KeyValue/XboxPrefsModel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstdint>

// The console variant's key/value preferences store, built as the profile is: the store keeps the
// model and loads it once after its file store and serializer are injected; value changes stay in
// memory until its owner calls Save. The file is the persistent data path's kFileName, written
// through the cloud sync when one is in the scene. A missing file with nothing kept of it is
// replaced by a new empty one at once. A file that does not read is moved aside (kept until a
// later load of the file succeeds) and the copy its last write replaced is loaded instead, or an
// empty model when that does not read either; then nothing is written until a value changes, so
// a save of defaults never takes the place of the player's values. Main thread.
namespace Game::Persistence
{
class CloudSync;
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

class XboxPrefsSerializer final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(XboxPrefsSerializer, Tarnwell::InjectableBehaviour, "Game.Persistence", "XboxPrefsSerializer")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    static constexpr const char* kReadFailedPrefix = "The preferences could not be read: ";
    static constexpr const char* kWriteFailedPrefix = "The preferences could not be written: ";

    // Neither raises: a failure is one error line and false, with the out value null.
    bool TryDeserialize(Ref<ByteArray> bytes, Ref<XboxPrefsModel>& model);
    bool TrySerialize(Ref<XboxPrefsModel> model, Ref<ByteArray>& bytes);
    MIREL_METHOD(TryDeserialize)
    MIREL_METHOD(TrySerialize)
};

class XboxPrefsFileStore final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(XboxPrefsFileStore, Tarnwell::InjectableBehaviour, "Game.Persistence", "XboxPrefsFileStore")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    // Stored on consoles: never changed.
    static constexpr const char* kFileName = "prefs.dat";
    // A file that did not read is kept as "<file>.corrupt", or ".corrupt.1" to ".9" beside an
    // earlier one; never written over.
    static constexpr const char* kCorruptSuffix = ".corrupt";
    static constexpr int32_t kKeptAsideLimit = 10;
    // The previous copy: "." + the file's name + this.
    static constexpr const char* kPreviousSuffix = ".previous";

    // Set when the file in place did not read and could not be moved aside: a save then writes
    // the new file without copying that one over the previous copy.
    MIREL_FIELD_F(bool, unreadFileInPlace, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool Exists();
    Ref<ByteArray> Read();
    void Write(Ref<ByteArray> bytes);
    static Ref<System::String> GetPath();
    // The local copy the file's last write replaced, a hidden file beside it (cloud listings skip
    // it); null when there is none. A save writes it first, from the file it is about to replace.
    Ref<ByteArray> ReadPrevious();
    static Ref<System::String> GetPreviousPath();
    // Moves the file aside to its first free kept-aside name; false (logged) when it stays, and it
    // is then never copied over the previous copy.
    bool MoveAsideUnreadable();
    // Whether a copy is kept aside; removes them (a failure is logged).
    bool HasKeptAside();
    void RemoveKeptAside();
    static Ref<System::String> GetKeptAsidePath(int32_t index);
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(Write)
    MIREL_METHOD(GetPath)
    MIREL_METHOD(ReadPrevious)
    MIREL_METHOD(GetPreviousPath)
    MIREL_METHOD(MoveAsideUnreadable)
    MIREL_METHOD(HasKeptAside)
    MIREL_METHOD(RemoveKeptAside)
    MIREL_METHOD(GetKeptAsidePath)
};

class XboxPrefsStore final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(XboxPrefsStore, Tarnwell::InjectableBehaviour, "Game.Persistence", "XboxPrefsStore")

    MIREL_FIELD(Ref<XboxPrefsFileStore>, fileStore);
    MIREL_FIELD(Ref<XboxPrefsSerializer>, serializer);
    MIREL_FIELD(Ref<XboxPrefsModel>, model);
    MIREL_FIELD_F(bool, loaded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Set by a load that did not read the file: Save writes only once a value has changed.
    MIREL_FIELD_F(bool, saveAfterChange, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void SetBool(Ref<System::String> key, bool value);
    void SetString(Ref<System::String> key, Ref<System::String> value);
    void SetInt(Ref<System::String> key, int32_t value);
    void SetFloat(Ref<System::String> key, float value);
    // False when the key is missing.
    bool GetBool(Ref<System::String> key, bool& value);
    bool GetInt(Ref<System::String> key, int32_t& value);
    bool GetFloat(Ref<System::String> key, float& value);
    // Null when the key is missing.
    Ref<System::String> GetString(Ref<System::String> key);
    void Load();
    // Only once loaded, and after a load that did not read the file only once a value has
    // changed; a refused serialization leaves the file as it was. A write that fails is one error
    // line, never raised: the model keeps the values for a later save.
    void Save();
    bool get_IsLoaded() const { return loaded; }
    void set_IsLoaded(bool value) { loaded = value; }
    MIREL_METHOD(SetBool)
    MIREL_METHOD(SetString)
    MIREL_METHOD(SetInt)
    MIREL_METHOD(SetFloat)
    MIREL_METHOD(GetBool)
    MIREL_METHOD(GetInt)
    MIREL_METHOD(GetFloat)
    MIREL_METHOD(GetString)
    MIREL_METHOD(Load)
    MIREL_METHOD(Save)

private:
    // Before the first load there is no model: a usage error. A value about to change.
    Ref<XboxPrefsModel> Model();
    Ref<XboxPrefsModel> ModelToChange();
    // The model the bytes hold; null, logged, when they are null or do not read.
    Ref<XboxPrefsModel> ReadModel(const Ref<ByteArray>& bytes);
    // The model's bytes through the file store; a failure is logged here.
    void WriteModel();
};

} // namespace Game::Persistence
