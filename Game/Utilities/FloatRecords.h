#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Two plain records of two 32-bit floats, copied by value, each with a constructor taking its
// fields in order and a read and a write accessor per field: a range and a size. Any thread, one
// at a time.
namespace Game
{

struct FloatRange
{
    MIREL_VALUE_TYPE(FloatRange, "Game", "FloatRange")
    MIREL_FIELD(float, minimum) = 0.0f;
    MIREL_FIELD(float, maximum) = 0.0f;
    FloatRange() = default;
    FloatRange(float minimumValue, float maximumValue) : minimum(minimumValue), maximum(maximumValue) {}
    float get_Minimum() const { return minimum; }
    void set_Minimum(float value) { minimum = value; }
    float get_Maximum() const { return maximum; }
    void set_Maximum(float value) { maximum = value; }
};

struct FloatSize
{
    MIREL_VALUE_TYPE(FloatSize, "Game", "FloatSize")
    MIREL_FIELD(float, width) = 0.0f;
    MIREL_FIELD(float, height) = 0.0f;
    FloatSize() = default;
    FloatSize(float widthValue, float heightValue) : width(widthValue), height(heightValue) {}
    float get_Width() const { return width; }
    void set_Width(float value) { width = value; }
    float get_Height() const { return height; }
    void set_Height(float value) { height = value; }
};

} // namespace Game
