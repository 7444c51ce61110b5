#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"

#include <vector>

// The stored list of the assets a scene needs before its own objects (local id 1 of its
// shared-assets file), and the names of the bundles those assets depend on.
class PreloadData : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)

public:
    explicit PreloadData(MemoryLabel label);

    bool TypeFlagQuery() const override { return true; }

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<core::string> m_Dependencies;
};
