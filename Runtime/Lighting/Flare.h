#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// The lens flare asset that lights refer to: its sprites and the atlas of their images.

class Texture;

// One sprite of a lens flare: an image of the flare's atlas placed along the line from the light
// on screen through the screen centre (0 at the light, 1 at the centre).
struct FlareElement
{
    MIREL_DECLARE_SERIALIZE(FlareElement)

    int32_t imageIndex = 0;
    float position = 0.0f;
    float size = 10.0f;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    bool useLightColor = true;
    bool rotate = false;
    bool zoom = false;
    bool fade = true;
};

// The description of a lens flare that lights refer to ("m_Flare"): its elements in drawing
// order, the atlas texture of their images, how the atlas is divided (0 one large and four small
// images, 1 one large, two medium and eight small, 2 the whole texture, 3 to 5 grids of 2 x 2 to
// 4 x 4) and whether fog dims it. Written by the content builder; read by the flare manager.
// Main thread.
class Flare : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)

public:
    explicit Flare(MemoryLabel label);

    void ResetToDefaults() override;

    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    void SetElements(const dynamic_array<FlareElement>& elements) { m_Elements = elements; }
    // The atlas, or null when the reference names no texture.
    Texture* GetTexture() const;
    InstanceID GetTextureInstanceID() const { return m_FlareTexture.GetInstanceID(); }
    void SetTexture(InstanceID texture) { m_FlareTexture = PPtr<Texture>(texture); }
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

private:
    dynamic_array<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
};
