#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// Turns the profile into the bytes of its file and back: a ProfileFileHeader and the ProfileModel,
// each behind its 32-bit little-endian length, through the save model's serializer. Neither
// direction raises: a failure is one error line (a fixed prefix and the error's text) and false.
// Main thread.
namespace Game::Persistence
{
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

class ProfileSerializer final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ProfileSerializer, Tarnwell::InjectableBehaviour, "Game.Persistence", "ProfileSerializer")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    static constexpr const char* kReadFailedPrefix = "The profile could not be read: ";
    static constexpr const char* kWriteFailedPrefix = "The profile could not be written: ";
    static constexpr const char* kMissingModel = "There is no profile to write.";

    // True with the model read; false (model null) for bytes without a profile, also for a
    // stream that simply ends (an empty file), which logs nothing. A header without its version,
    // and a model without any of the values a saved profile always holds, are no profile.
    bool TryDeserialize(Ref<ByteArray> bytes, Ref<ProfileModel>& model);
    // True with the file's bytes; false (bytes null) for a null model or a refused write.
    bool TrySerialize(Ref<ProfileModel> model, Ref<ByteArray>& bytes);
    MIREL_METHOD(TryDeserialize)
    MIREL_METHOD(TrySerialize)

    // Kept from one save to the next, made on first use: a writer that has grown to a profile's
    // size (bytes and reference table) writes the next one without growing again.
    MIREL_FIELD_F(Ref<Mirel::ProtoWire::ProtoWriter>, writer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SaveModelSerializer>, wire, Mirel::ScriptRuntime::kFieldPrivate);

private:
    Ref<SaveModelSerializer> GetWire();
};

} // namespace Game::Persistence
