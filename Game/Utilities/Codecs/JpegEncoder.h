#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// A baseline JPEG encoder for scripts: an image of floating-point colours (row 0 at the bottom, as
// textures give them) becomes a JFIF file in memory with 8-bit samples, three components without
// subsampling, one scan and the fixed example Huffman tables of the JPEG standard. An encoder is
// made for one image: Encode writes the file once and releases the pixels, GetBytes hands copies
// of the bytes out; a second Encode finds no pixels and refuses with no output. Main thread, one
// encoder per caller.
namespace MirelEngine
{
class Texture2D;
}

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A Huffman code, or bits appended after one: the length and the bits, right-aligned.
struct JpegBitCode
{
    MIREL_VALUE_TYPE(JpegBitCode, "Game", "JpegBitCode")
    MIREL_FIELD(int32_t, length);
    MIREL_FIELD(int32_t, value);
};

// The colours of the image, read clamped: outside the image the nearest edge pixel repeats.
class JpegPixelSource final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JpegPixelSource, System::Object, "Game", "JpegPixelSource")
    using ColorArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>;

    JpegPixelSource() = default;
    JpegPixelSource(int32_t imageWidth, int32_t imageHeight, Ref<ColorArray> imageColors)
        : height(imageHeight)
        , width(imageWidth)
        , colors(imageColors)
    {
    }

    MIREL_FIELD(int32_t, height) = 0;
    MIREL_FIELD(int32_t, width) = 0;
    MIREL_FIELD(Ref<ColorArray>, colors);

    MirelEngine::Color GetPixel(int32_t x, int32_t y);
    MIREL_METHOD(GetPixel)
};

// The growing bytes of the file.
class JpegBitBuffer final : public System::Object
{
    MIREL_CLASS(JpegBitBuffer, System::Object, "Game", "JpegBitBuffer")

    MIREL_FIELD_F(Ref<System::IO::MemoryStream>, stream, Mirel::ScriptRuntime::kFieldPrivate) =
        Mirel::ScriptRuntime::New<System::IO::MemoryStream>();

    void WriteByte(uint8_t value) { stream->WriteByte(value); }
    Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> ToArray() { return stream->ToArray(); }
    MIREL_METHOD(WriteByte)
    MIREL_METHOD(ToArray)
};

class JpegEncoder final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JpegEncoder, System::Object, "Game", "JpegEncoder")
    using IntArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    using CodeArray = Mirel::ScriptRuntime::ManagedArray<JpegBitCode>;
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    // Magnitudes of -kMagnitudeRange..kMagnitudeRange have categories and bits.
    static constexpr int32_t kMagnitudeRange = 32767;

    JpegEncoder() = default;
    JpegEncoder(Ref<JpegPixelSource::ColorArray> colors, int32_t width, int32_t height, int32_t quality);
    // The texture's level 0; the texture must be readable.
    JpegEncoder(Ref<MirelEngine::Texture2D> texture, int32_t quality);

    MIREL_FIELD_F(Ref<IntArray>, zigZag, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, lumQuant, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, chromQuant, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FloatArray>, lumDivisors, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FloatArray>, chromDivisors, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CodeArray>, lumDcCodes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CodeArray>, chromDcCodes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CodeArray>, lumAcCodes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CodeArray>, chromAcCodes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, lumDcCounts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, lumDcSymbols, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, lumAcCounts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, lumAcSymbols, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, chromDcCounts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, chromDcSymbols, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, chromAcCounts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, chromAcSymbols, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CodeArray>, magnitudeBits, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, magnitudeCategory, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, pendingByte, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, bitPosition, Mirel::ScriptRuntime::kFieldPrivate) = 7;
    MIREL_FIELD_F(Ref<JpegBitBuffer>, output, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IntArray>, block, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FloatArray>, yBlock, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FloatArray>, cbBlock, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FloatArray>, crBlock, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, done) = false;
    MIREL_FIELD_F(Ref<JpegPixelSource>, source, Mirel::ScriptRuntime::kFieldPrivate);
    // In percent of the base quantization tables.
    MIREL_FIELD(int32_t, scaleFactor) = 0;

    // Writes the whole file and releases the pixels. Without pixels (a second call) it logs an
    // error and leaves no output and done clear.
    void Encode();
    // A copy of the file's bytes; before a finished Encode an error is logged and the one byte 0
    // is returned.
    Ref<ByteArray> GetBytes();
    MIREL_METHOD(Encode)
    MIREL_METHOD(GetBytes)

private:
    void Initialize(Ref<JpegPixelSource> pixels, int32_t quality);
    void BuildTables();
    void WriteByte(int32_t value) { output->WriteByte(static_cast<uint8_t>(value)); }
    void WriteWord(int32_t value);
    void WriteBits(const JpegBitCode& code);
    void WriteHeaders();
    void ConvertBlock(int32_t x0, int32_t y0);
    int32_t ProcessBlock(const Ref<FloatArray>& component, const Ref<FloatArray>& divisors, int32_t previousDc,
                         const Ref<CodeArray>& dcCodes, const Ref<CodeArray>& acCodes);
};

} // namespace Game
