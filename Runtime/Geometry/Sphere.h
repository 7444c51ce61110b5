#pragma once

#include "Runtime/Math/Vector3.h"

// A sphere: its centre and radius. Plain value, any thread.
struct Sphere
{
    Vector3f center;
    float radius = 0.0f;
};
