// The paths animation clips bind renderers by, as clip files carry them. The first byte chooses the
// material-slot or the material-value parser; the rest is the text, cut at its first NUL.
//
// Slots: a bound path starts with the slot prefix, holds a "]", and its slot is the int that a
// reading of its own finds after the "[" (never -1, never wrapped round from outside int); a
// failure leaves the output as it was. Values: a bound path starts with "material.", its kind is
// never 3, a float binding has component 0, and its property bits are the hash of the name.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
constexpr char kSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kValuePrefix[] = "material.";

void CheckSlot(const std::string& text)
{
    uint32_t slot = 0xA5A5A5A5u;
    const bool bound = RendererAnimation::ParseMaterialSlotPath(text.c_str(), slot);
    if (!bound)
    {
        fuzz::Require(slot == 0xA5A5A5A5u);
        return;
    }
    fuzz::Require(text.compare(0, sizeof(kSlotPrefix) - 1, kSlotPrefix) == 0);
    fuzz::Require(text.find(']') != std::string::npos);
    size_t at = sizeof(kSlotPrefix) - 1;
    bool negative = false;
    if (text[at] == '-' || text[at] == '+')
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= (1ll << 40); ++at)
        value = value * 10 + (text[at] - '0');
    if (negative)
        value = -value;
    fuzz::Require(value >= INT32_MIN && value <= INT32_MAX && value != -1);
    fuzz::Require(slot == uint32_t(int32_t(value)));
}

void CheckValue(const std::string& text)
{
    uint32_t attribute = 0xA5A5A5A5u;
    const bool bound = RendererAnimation::ParseMaterialPropertyPath(text.c_str(), attribute);
    if (!bound)
    {
        fuzz::Require(attribute == 0xA5A5A5A5u);
        return;
    }
    fuzz::Require(text.compare(0, sizeof(kValuePrefix) - 1, kValuePrefix) == 0);
    const std::string rest = text.substr(sizeof(kValuePrefix) - 1);
    const size_t dot = rest.find('.');
    fuzz::Require(dot == std::string::npos || dot + 2 == rest.size());
    const uint32_t kind = RendererAnimation::KindOf(attribute);
    fuzz::Require(kind != 3);
    fuzz::Require(kind != RendererAnimation::kKindFloat || (dot == std::string::npos && (attribute & 0x30000000u) == 0));
    const std::string name = rest.substr(0, dot);
    fuzz::Require(RendererAnimation::PropertyOf(attribute) == PropertyNameHash(name.c_str()));
    fuzz::Require(FindPropertyByHash(PropertyNameHash(name.c_str())) != -1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    if (selector & 1)
        CheckValue(text);
    else
        CheckSlot(text);
    return 0;
}
