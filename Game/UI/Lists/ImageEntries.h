#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Vector2.h"

// An entry of the picture lists: a texture or a sprite with a number, named and sized after what
// it shows; entries sort by name and are picked out by their picture or their number. Plain
// managed data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ImageEntry : public System::Object
{
    MIREL_CLASS(ImageEntry, System::Object, "Game", "ImageEntry")

    // A texture, or a sprite set where a texture is expected.
    MIREL_FIELD(Ref<MirelEngine::Object>, texture);
    MIREL_FIELD(Ref<MirelEngine::Sprite>, sprite);
    MIREL_FIELD(int32_t, number) = 0;

    // The live sprite's name, else the live texture's, else the empty text.
    Ref<System::String> GetName();
    // A texture's width and height; a sprite's rectangle size, from the texture slot first; else
    // (0, 0).
    MirelEngine::Vector2 GetSize();
    MIREL_METHOD(GetName)
    MIREL_METHOD(GetSize)

    // Ordinal order of the names, for sorting.
    static int32_t CompareByName(Ref<ImageEntry> a, Ref<ImageEntry> b);
    MIREL_METHOD(CompareByName)
};

// Picks an entry out by its picture (kind 0: the texture slot or the sprite is the object) or by
// its number (kind 1); any other kind matches nothing.
class ImageEntrySelector : public System::Object
{
    MIREL_CLASS(ImageEntrySelector, System::Object, "Game", "ImageEntrySelector")

    static constexpr int32_t kByObject = 0;
    static constexpr int32_t kByNumber = 1;

    MIREL_FIELD(int32_t, kind) = kByObject;
    MIREL_FIELD(Ref<MirelEngine::Object>, target);
    MIREL_FIELD(int32_t, number) = 0;

    // A null entry matches nothing.
    bool Matches(Ref<ImageEntry> entry);
    MIREL_METHOD(Matches)
};

} // namespace Game
