/*
 * Transfers a lens flare and its elements between memory and their stored form, and resolves the
 * flare's texture reference. The order and names of the calls in the two Transfer templates define
 * the stored layout, so reading and writing stay matched. Transferring m_Elements runs
 * FlareElement::Transfer on its entries.
 */
#include "Runtime/Lighting/Flare.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Textures/Texture.h"

template <class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(imageIndex, "m_ImageIndex");
    transfer.Transfer(position, "m_Position");
    transfer.Transfer(size, "m_Size");
    // The wrapper holds a pointer to color, so a read lands directly in the element.
    StoredColorRGBAf storedColor{&color};
    transfer.Transfer(storedColor, "m_Color");
    transfer.Transfer(useLightColor, "m_UseLightColor");
    transfer.Transfer(rotate, "m_Rotate");
    transfer.Transfer(zoom, "m_Zoom");
    transfer.Transfer(fade, "m_Fade");
}
MIREL_INSTANTIATE_TRANSFERS(FlareElement)

Flare::Flare(MemoryLabel label) : NamedObject(label), m_Elements(label)
{
}

void Flare::ResetToDefaults()
{
    m_Elements.clear();
    m_FlareTexture = PPtr<Texture>();
    m_TextureLayout = 0;
    m_UseFog = true;
}

Texture* Flare::GetTexture() const
{
    Object* object = DereferenceInstanceID(m_FlareTexture.GetInstanceID());
    // The class is checked before the cast: a reference to an object of another class gives null.
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Flare)
