// Raw LZF data through ByteCompressor.Decompress, as a stored replay reaches it. Whatever the
// bytes, Decompress either gives bytes or raises FormatException; the one-pass decoder agrees
// with it (the same bytes into a buffer of their size, 0 in one byte less, corrupt when Decompress
// refused the data for its form); and what was given compresses to data that decompresses back.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Utilities/ByteCompressor.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstring>
#include <string>

namespace byte_compressor_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::ByteCompressor;
using SR::Ref;

// Large enough for any input a fuzzing run makes, small enough that a bomb is refused quickly.
constexpr size_t kBlockRoom = size_t(1) << 22;

Ref<ByteCompressor::ByteArray> ArrayOf(const uint8_t* data, size_t size)
{
    Ref<ByteCompressor::ByteArray> array = ByteCompressor::ByteArray::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(array->Data(), data, size);
    return array;
}

bool Same(const Ref<ByteCompressor::ByteArray>& a, const Ref<ByteCompressor::ByteArray>& b, int32_t length)
{
    return a->GetLength() >= length && b->GetLength() >= length &&
           std::memcmp(a->Data(), b->Data(), static_cast<size_t>(length)) == 0;
}
} // namespace byte_compressor_fuzz

using namespace byte_compressor_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "ByteCompressorFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<ByteCompressor::ByteArray> input = ArrayOf(data, size);
    Ref<ByteCompressor::ByteArray> output;
    std::string refusal;
    bool refused = false;
    try
    {
        output = ByteCompressor::Decompress(input);
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.GetException()->GetRuntimeClass() == System::FormatException::StaticClass());
        refusal = SR::ToUTF8(failure.GetException()->get_Message().Get());
        refused = true;
    }

    Ref<ByteCompressor::ByteArray> room = ByteCompressor::ByteArray::New(static_cast<int32_t>(kBlockRoom));
    const int32_t produced = ByteCompressor::DecompressBlock(input, room);
    if (refused)
    {
        // Refused for its size: past any room. Refused for its form: the decoder says corrupt,
        // unless the fault lies past the room (only data that can expand beyond it).
        if (refusal.rfind("The data stands for more than", 0) == 0)
            fuzz::Require(produced == 0);
        else if (size * (ByteCompressor::kMaxMatch / 3 + 1) <= kBlockRoom)
            fuzz::Require(produced == ByteCompressor::kCorrupt);
        else
            fuzz::Require(produced == ByteCompressor::kCorrupt || produced == 0);
        return 0;
    }
    fuzz::Require(output->GetLength() <= int32_t(ByteCompressor::kMaxDecompressedSize));
    if (size_t(output->GetLength()) > kBlockRoom)
        return 0;
    fuzz::Require(produced == output->GetLength() && Same(room, output, produced));
    if (produced > 0)
    {
        Ref<ByteCompressor::ByteArray> tight = ByteCompressor::ByteArray::New(produced - 1);
        fuzz::Require(ByteCompressor::DecompressBlock(input, tight) == 0);
    }

    Ref<ByteCompressor::ByteArray> again = ByteCompressor::Decompress(ByteCompressor::Compress(output));
    fuzz::Require(again->GetLength() == output->GetLength() && Same(again, output, produced));
    return 0;
}
