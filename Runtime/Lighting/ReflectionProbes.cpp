#include "Runtime/Lighting/ReflectionProbes.h"

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;
}

void CreateReflectionProbes()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = new ReflectionProbes();
}

void DestroyReflectionProbes()
{
    delete s_ReflectionProbes;
    s_ReflectionProbes = nullptr;
}

ReflectionProbes* GetReflectionProbes()
{
    return s_ReflectionProbes;
}
