/*
 * Reads the name and size of an entry whose image may sit in its sprite or its texture field, and
 * orders and selects such entries. With both fields set, the name comes from the sprite but the
 * size from the texture.
 */
#include "Game/UI/Lists/ImageEntries.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
bool Alive(const Ref<ME::Object>& object)
{
    return ME::EngineObjectIsAlive(object);
}

ME::Vector2 SpriteSize(const Ref<ME::Sprite>& sprite)
{
    return sprite->get_rect().RectGetSize();
}
} // namespace

Ref<System::String> ImageEntry::GetName()
{
    if (Alive(Ref<ME::Object>(sprite.Get())))
        return sprite->get_name();
    if (Alive(texture))
        return texture->get_name();
    return Ref<System::String>(System::String::Empty());
}

ME::Vector2 ImageEntry::GetSize()
{
    if (Alive(texture))
    {
        // The texture field can hold a texture or a sprite, hence the two casts; an object of
        // neither type falls through to the sprite field.
        Ref<ME::Texture> asTexture = SR::RefCast<ME::Texture>(texture);
        if (!asTexture.IsNull())
            return ME::Vector2{float(asTexture->get_width()), float(asTexture->get_height())};
        Ref<ME::Sprite> asSprite = SR::RefCast<ME::Sprite>(texture);
        if (!asSprite.IsNull())
            return SpriteSize(asSprite);
    }
    if (Alive(Ref<ME::Object>(sprite.Get())))
        return SpriteSize(sprite);
    return ME::Vector2{0.0f, 0.0f};
}

int32_t ImageEntry::CompareByName(Ref<ImageEntry> a, Ref<ImageEntry> b)
{
    if (a.IsNull() || b.IsNull())
        SR::ThrowNullReference();
    // Ordinal order goes by character code, so "B" sorts before "a".
    return System::String::CompareOrdinal(a->GetName(), b->GetName());
}

bool ImageEntrySelector::Matches(Ref<ImageEntry> entry)
{
    if (entry.IsNull())
        return false;
    switch (kind)
    {
    case kByObject:
        // The null test keeps an unset target from matching entries that have an empty texture or
        // sprite field.
        return !target.IsNull() &&
               (entry->texture.Get() == target.Get() || Ref<ME::Object>(entry->sprite.Get()).Get() == target.Get());
    case kByNumber: return entry->number == number;
    default: return false;
    }
}

} // namespace Game
