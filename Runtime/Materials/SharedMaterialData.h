#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>

// What a material hands the renderers that queue it, shared by reference count.

class Shader;

// What a material hands to the renderers that queue it: the working property sheet, the keyword
// set and the two keys derived from them. Reference counted: the material holds one reference,
// each renderer that queued a draw another, and the material copies the data before changing it
// while anyone else holds it (Material::UnshareMaterialData), so queued values never change.
// Made with MIREL_NEW under kMemMaterial; released, never deleted. The count may change on any
// thread; the fields change on the main thread only while the material is the sole holder.
class SharedMaterialData : ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kPropertiesChanged = 1 << 0,
        // The sheet holds the shader's layout.
        kBuilt = 1 << 1,
        // shadowCasterHash and stateKey must be recomputed before the next use.
        kStateDirty = 1 << 2,
    };

    SharedMaterialData();
    // Shader, sheet, keywords, keys and flags; one reference.
    explicit SharedMaterialData(const SharedMaterialData& other);
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;
    ~SharedMaterialData() override;

    using ThreadSharedObject::AddRef;
    using ThreadSharedObject::GetRefCount;
    using ThreadSharedObject::Release;

    bool HasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint8_t flag) { flags = uint8_t(flags | flag); }
    void ClearFlag(uint8_t flag) { flags = uint8_t(flags & ~flag); }

    // The shader the sheet was built from; never dereferenced through the shared data, only
    // compared, since the shader may go away while renderers still hold the data.
    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
};
