#pragma once

#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstdint>
#include <string>

// The bytes of a bridge file: an empty header and the bridge, each behind its 32-bit
// little-endian length, through the save model's serializer. Neither direction raises: a failure
// is one error line (a fixed prefix and the error's text) and false. The two lengths are checked
// against the bytes before anything is read, since files may come from other devices. Any thread
// that owns its arguments; the game calls it from the main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ModelBytesHelper final : public System::Object
{
    MIREL_CLASS(ModelBytesHelper, System::Object, "Game", "ModelBytesHelper")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static constexpr const char* kMissingModel = "There is no bridge to write.";
    static constexpr const char* kMissingBytes = "There are no bridge bytes to read.";
    static constexpr const char* kWriteFailedPrefix = "The bridge could not be written: ";
    static constexpr const char* kReadFailedPrefix = "The bridge could not be read: ";
    static constexpr const char* kNoBridge = "The bridge could not be read: the file holds no bridge.";
    // Each message's length prefix.
    static constexpr int32_t kPrefixSize = 4;

    // True with the file's bytes; false (bytes null) for a null model or a refused write.
    static bool ToBytes(Ref<Persistence::BridgeRecord> model, Ref<ByteArray>& bytes);
    // True with the bridge read; false (model null) for null or empty bytes, prefixes that claim
    // more than the bytes hold, and streams the serializer refuses.
    static bool FromBytes(Ref<ByteArray> bytes, Ref<Persistence::BridgeRecord>& model);
    // FromBytes without its line: the refusal's text, empty when the bridge was read.
    static std::string Decode(const Ref<ByteArray>& bytes, Ref<Persistence::BridgeRecord>& model);
    MIREL_METHOD(ToBytes)
    MIREL_METHOD(FromBytes)
};

} // namespace Game
