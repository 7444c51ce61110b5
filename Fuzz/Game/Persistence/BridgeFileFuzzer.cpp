// A bridge file's bytes through ModelBytesHelper.FromBytes, as a slot's file or a level's built-in
// bridge reaches it. Whatever the bytes, nothing throws out of FromBytes, a refused read gives no
// bridge, and a bridge that was read writes through ToBytes into a file that reads back and writes
// the same bytes again.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"

#include <cstring>

namespace bridge_file_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::ModelBytesHelper;
using Game::Persistence::BridgeRecord;
using SR::Ref;

bool SameBytes(const Ref<ModelBytesHelper::ByteArray>& a, const Ref<ModelBytesHelper::ByteArray>& b)
{
    return a->GetLength() == b->GetLength() &&
           std::memcmp(a->Data(), b->Data(), static_cast<size_t>(a->GetLength())) == 0;
}
} // namespace bridge_file_fuzz

using namespace bridge_file_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "BridgeFileFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<ModelBytesHelper::ByteArray> bytes = ModelBytesHelper::ByteArray::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes->Data(), data, size);
    Ref<BridgeRecord> bridge;
    const bool read = ModelBytesHelper::FromBytes(bytes, bridge);
    fuzz::Require(read == !bridge.IsNull());
    if (!read)
        return 0;
    Ref<ModelBytesHelper::ByteArray> written;
    // A bridge read may still refuse to write (a shared object deeper than the writer's limit).
    if (!ModelBytesHelper::ToBytes(bridge, written))
    {
        fuzz::Require(written.IsNull());
        return 0;
    }
    Ref<BridgeRecord> again;
    fuzz::Require(ModelBytesHelper::FromBytes(written, again));
    Ref<ModelBytesHelper::ByteArray> rewritten;
    fuzz::Require(ModelBytesHelper::ToBytes(again, rewritten));
    fuzz::Require(SameBytes(written, rewritten));
    return 0;
}
