#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Textures/Texture2D.h"

SplatDatabase::SplatDatabase(TerrainData* owner) : m_Owner(owner), m_Splats(kMemTerrain), m_AlphaTextures(kMemTerrain)
{
}

template <class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(texture);
    TRANSFER(normalMap);
    StoredVector2f<kStoredFloatRunMetaFlag> size{&tileSize};
    transfer.Transfer(size, "tileSize");
    StoredVector2f<kStoredFloatRunMetaFlag> offset{&tileOffset};
    transfer.Transfer(offset, "tileOffset");
    StoredVector4f<kStoredFloatRunMetaFlag> surface{&specularMetallic};
    transfer.Transfer(surface, "specularMetallic");
    TRANSFER(smoothness);
}
MIREL_INSTANTIATE_TRANSFERS(SplatPrototype)

template <class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Splats);
    TRANSFER(m_AlphaTextures);
    TRANSFER(m_AlphamapResolution);
    TRANSFER(m_BaseMapResolution);
    TRANSFER(m_ColorSpace);
    TRANSFER(m_MaterialRequiresMetallic);
    TRANSFER(m_MaterialRequiresSmoothness);
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(SplatDatabase)
