#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// How an attribute use records its arguments. The runtime makes an attribute instance only when
// script code asks a member for its attributes, through a factory without parameters; so each use
// with arguments is a small class template over the arguments (an attribute class's use template),
// whose parameterless constructor runs the attribute's constructor with them:
//
//   MIREL_FIELD_F(float, m_Speed, kFieldPrivate, SerializeField, Serialization::FormerlySerializedAs<"speed">);
//   MIREL_CLASS_ATTRIBUTE(RequiredComponents<Rigidbody, Collider>)
//
// A use template derives from its attribute class and adds nothing, so that its instances are
// objects of that class (the runtime knows the use by the attribute's class alone).
namespace MirelEngine
{

// A text argument of an attribute use, kept in the use's type.
template <size_t N>
struct AttributeText
{
    char text[N] = {};
    constexpr AttributeText(const char (&value)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = value[i];
    }
};

// A number argument of an attribute use, kept in the use's type by its bits, so that every
// compiler the project builds with takes it as a template argument.
struct AttributeFloat
{
    uint32_t bits = 0;
    constexpr AttributeFloat(float value)
        : bits(std::bit_cast<uint32_t>(value))
    {
    }
    constexpr float Value() const { return std::bit_cast<float>(bits); }
};

} // namespace MirelEngine
