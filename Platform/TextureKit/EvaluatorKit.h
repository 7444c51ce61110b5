#pragma once

// The CPU evaluator behind the texture kit's interface: its linker reads our graph packages
// (GraphPackage.h), merges the graphs of every push into one linked block, renumbers an input or
// output UID that an earlier push took (saying so through the collision callback), bakes constant
// inputs and adds formatted outputs (kit format, mip count, channel shuffle); its engine computes
// the outputs asked for on the calling thread. RGBA8 always; DXT1 and DXT5 block-encoded when the
// device samples them; every other format, and one the device cannot sample, comes back as RGBA8
// (kFormatRGBA8 in the output's record). Objects are used from one thread at a time.

#include "Platform/TextureKit/TextureKit.h"

#include <cstdint>
#include <memory>

namespace Mirel::TextureKit
{
// The evaluator's own failure codes.
namespace EvaluatorCode
{
inline constexpr Code kBadArgument = 1;
inline constexpr Code kBadPackage = 2;
inline constexpr Code kUnknownUid = 3;
inline constexpr Code kTypeMismatch = 4;
// GetInputDesc past the last input.
inline constexpr Code kNoSuchInput = 5;
inline constexpr Code kAllocationFailed = 6;
inline constexpr Code kBadLinkedData = 7;
} // namespace EvaluatorCode

constexpr uint32_t FormatBit(uint32_t format)
{
    return 1u << format;
}

struct EvaluatorSettings
{
    // The kit formats the device samples, as FormatBit bits; RGBA8 is always produced.
    uint32_t sampleableFormats = FormatBit(kFormatRGBA8);
};

std::unique_ptr<Kit> CreateEvaluatorKit(const EvaluatorSettings& settings = {});
} // namespace Mirel::TextureKit
