/*
 * Builds the default and the copied state of a material's shared data; a copy gets its own sheet
 * under kMemMaterial and starts with a reference count of its own.
 */
#include "Runtime/Materials/SharedMaterialData.h"

SharedMaterialData::SharedMaterialData() : ThreadSharedObject(kMemMaterial), properties(kMemMaterial) {}

SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(kMemMaterial)
    , shader(other.shader)
    , properties(kMemMaterial, other.properties)
    , keywords(other.keywords)
    , shadowCasterHash(other.shadowCasterHash)
    , stateKey(other.stateKey)
    , flags(uint8_t(other.flags & (kPropertiesChanged | kBuilt | kStateDirty)))
{
}

SharedMaterialData::~SharedMaterialData() = default;
