#pragma once

// The stored layout of 2D textures written before the mip count was kept (version 1): a bool
// "m_MipMap" in place of "m_MipCount". The converting read takes such data through this layout's
// tree; nothing else produces it any more. Include from one source file per program.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Textures/Texture.h"

class Texture2DVersionOne : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Texture2DVersionOne, NamedObject, 28)

public:
    explicit Texture2DVersionOne(MemoryLabel label) : NamedObject(label), m_Pixels(label) {}

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_CompleteImageSize = 0;
    int32_t m_TextureFormat = 0;
    bool m_MipMap = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    int32_t m_ImageCount = 1;
    int32_t m_TextureDimension = 2;
    GLTextureSettings m_TextureSettings;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    dynamic_array<uint8_t> m_Pixels;
    StreamingInfo m_StreamData;
};

template <class TransferFunction>
void Texture2DVersionOne::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_CompleteImageSize);
    TRANSFER(m_TextureFormat);
    TRANSFER(m_MipMap);
    TRANSFER(m_IsReadable);
    TRANSFER(m_ReadAllowed);
    transfer.Align();
    TRANSFER(m_ImageCount);
    TRANSFER(m_TextureDimension);
    TRANSFER(m_TextureSettings);
    TRANSFER(m_LightmapFormat);
    TRANSFER(m_ColorSpace);
    int32_t size = int32_t(m_Pixels.size());
    transfer.TransferTypelessSize(size, "image data", 1);
    if constexpr (TransferFunction::IsReading())
        m_Pixels.resize(size_t(size > 0 ? size : 0));
    transfer.TransferTypelessBytes(size, m_Pixels.data());
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Texture2DVersionOne)
