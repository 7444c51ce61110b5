// Reads arbitrary bytes as a sheet's flat form, as the device thread reads one from its command
// stream. A refused input leaves the sheet as it was; an accepted one is read through every value,
// texture record and companion it names, writes back byte for byte but for the flags' padding,
// and takes a change without touching the bytes it views.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // dynamic_array storage is aligned, as command stream bytes are.
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(7, false, 1.0f);
    if (!sheet.ReadFlat(input.data(), input.size()))
    {
        fuzz::Require(sheet.GetPropertyCount() == 1 && sheet.GetFloat(0) == 1.0f);
        return 0;
    }
    fuzz::Require(sheet.FlatSize() == input.size());
    float sum = 0;
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        for (int32_t i = sheet.GetKindBegin(ShaderPropertyKind(k)); i < sheet.GetKindEnd(ShaderPropertyKind(k)); ++i)
        {
            fuzz::Require(sheet.FindPropertyIndex(ShaderPropertyKind(k), sheet.GetPropertyName(i)) >= 0);
            switch (k)
            {
            case kShaderPropertyFloat:
                sum += sheet.GetFloat(i);
                break;
            case kShaderPropertyVector:
                sum += sheet.GetVector(i).w;
                break;
            case kShaderPropertyMatrix:
                sum += sheet.GetMatrix(i)[15];
                break;
            case kShaderPropertyTexture:
            {
                const TexturePropertyValue record = sheet.GetTexture(i);
                sum += sheet.GetScaleOffset(record.scaleOffsetOffset).x +
                       sheet.GetScaleOffset(record.texelSizeOffset).y + sheet.GetScaleOffset(record.hdrOffset).z;
                break;
            }
            default:
                sum += float(sheet.GetBuffer(i));
                break;
            }
        }
    (void)sum;

    dynamic_array<uint8_t> written(kMemTempAlloc);
    written.resize_uninitialized(sheet.FlatSize());
    sheet.WriteFlat(written.data());
    const size_t count = size_t(sheet.GetPropertyCount());
    const size_t flagsEnd = ShaderPropertySheet::kFlatHeaderSize + 9 * count;
    const size_t valuesStart = ShaderPropertySheet::kFlatHeaderSize + 8 * count + ((count + 3) & ~size_t(3));
    fuzz::Require(std::memcmp(written.data(), input.data(), flagsEnd) == 0);
    fuzz::Require(std::memcmp(written.data() + valuesStart, input.data() + valuesStart, input.size() - valuesStart) ==
                  0);

    const uint32_t hash = sheet.GetHash();
    sheet.ComputeHash();
    sheet.SetFloat(7, false, 2.0f);
    sheet.SetTextureId(8, 1, 2);
    fuzz::Require(std::memcmp(written.data(), input.data(), flagsEnd) == 0);
    ShaderPropertySheet copy(kMemTempAlloc);
    copy.ReadFlat(input.data(), input.size());
    fuzz::Require(copy.GetHash() == hash);
    return 0;
}
