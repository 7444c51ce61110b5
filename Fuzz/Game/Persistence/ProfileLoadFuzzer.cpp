// The profile's load from a file's bytes: the serializer's TryDeserialize, then every getter of the
// profile over what it read. Whatever the bytes, nothing throws out of TryDeserialize, a refused
// read gives no model, every getter answers, and a model that was read serializes again into bytes
// that read back to the same bytes.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Persistence/PlayerProfile.h"

#include <cstring>
#include <string>

namespace profile_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::ByteArray;
using Game::Persistence::PlayerProfile;
using Game::Persistence::ProfileModel;
using Game::Persistence::ProfileSerializer;
using SR::Ref;

Ref<PlayerProfile> s_Profile;
Ref<ProfileSerializer> s_Serializer;

Ref<ByteArray> BytesOf(const uint8_t* data, size_t size)
{
    Ref<ByteArray> bytes = ByteArray::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes->Data(), data, size);
    return bytes;
}

bool SameBytes(const Ref<ByteArray>& a, const Ref<ByteArray>& b)
{
    return a->GetLength() == b->GetLength() &&
           std::memcmp(a->Data(), b->Data(), static_cast<size_t>(a->GetLength())) == 0;
}

void ReadEveryValue()
{
    s_Profile->get_Currency();
    s_Profile->get_PurchaseCount();
    s_Profile->get_PurchasedCurrency();
    s_Profile->get_RewardGrantCount();
    s_Profile->get_DeviceRewardTotal();
    s_Profile->get_RatingDialogDone();
    s_Profile->get_StartupMarker();
    fuzz::Require(!s_Profile->get_LevelGroups().IsNull());
    fuzz::Require(!s_Profile->get_Levels().IsNull());
    Ref<System::String> key(System::String::New("tutorial"));
    fuzz::Require(s_Profile->HasFlag(key) || !s_Profile->GetFlag(key));
}
} // namespace profile_fuzz

using namespace profile_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "ProfileLoadFuzz", fuzz::kTemporaryDataPath);
    // Script objects without an engine object: nothing wakes, injects or loads them, and the
    // getters need no more than the model and the device id.
    s_Serializer = SR::New<ProfileSerializer>();
    s_Profile = SR::New<PlayerProfile>();
    SR::RuntimeApiGCHandleNew(s_Serializer.Get(), false);
    SR::RuntimeApiGCHandleNew(s_Profile.Get(), false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<ProfileModel> model;
    const bool read = s_Serializer->TryDeserialize(BytesOf(data, size), model);
    fuzz::Require(read == !model.IsNull());
    if (!read)
        return 0;
    s_Profile->model = model;
    ReadEveryValue();
    Ref<ByteArray> written;
    if (!s_Profile->TrySerialize(s_Serializer, written))
        return 0;
    Ref<ProfileModel> again;
    fuzz::Require(s_Serializer->TryDeserialize(written, again));
    s_Profile->model = again;
    ReadEveryValue();
    Ref<ByteArray> rewritten;
    fuzz::Require(s_Profile->TrySerialize(s_Serializer, rewritten));
    fuzz::Require(SameBytes(written, rewritten));
    return 0;
}
