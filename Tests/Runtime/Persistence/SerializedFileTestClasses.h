#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/String.h"

#include <cstdint>
#include <vector>

// Classes that exist only in the serialized-file tests, registered by the tests' global
// environment before the registry is initialised.

// Every stored width, a string, an array and an explicit alignment.
class StoredSample : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(StoredSample, Object, 326)

public:
    explicit StoredSample(MemoryLabel label) : Object(label) {}
    void ResetToDefaults() override;

    int32_t m_Count = 7;
    core::string m_Name;
    std::vector<int16_t> m_Values;
    bool m_Enabled = false;
    int64_t m_Big = 0;
    double m_Scale = 1.0;
};

// An older layout of StoredSample: some fields of today, one that is gone.
class StoredSampleOld : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(StoredSampleOld, Object, 325)

public:
    explicit StoredSampleOld(MemoryLabel label) : Object(label) {}

    int32_t m_Count = 0;
    int32_t m_Legacy = 0;
    core::string m_Name;
};

// A class the registry lists without a factory, as a class stripped from a build would be.
constexpr ClassID kUnproducibleStoredClassID = 324;
