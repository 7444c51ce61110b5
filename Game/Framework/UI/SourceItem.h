/*
 * Wraps a single engine object reference and answers questions about it on demand. Nothing is
 * cached: both getters first test whether the source is alive, then read it afresh, so a source
 * destroyed later gives a null name and a zero size.
 */
#pragma once

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Vector2.h"

// One image source of the user interface: a texture or a sprite, with its name and its size in
// pixels (zero without a source). Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class SourceItem final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SourceItem, System::Object, "Tarnwell", "SourceItem")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    SourceItem() = default;
    explicit SourceItem(Ref<MirelEngine::Object> source) : source(source) {}

    MIREL_FIELD(Ref<MirelEngine::Object>, source);

    Ref<System::String> get_Name()
    {
        return MirelEngine::IsAlive(source) ? source->get_name() : Ref<System::String>();
    }
    MirelEngine::Vector2 get_PixelSize()
    {
        if (!MirelEngine::IsAlive(source))
            return MirelEngine::Vector2{0.0f, 0.0f};
        // The class is compared exactly, so only a plain Texture2D takes this branch. Anything
        // else is tried as a sprite, and an object that is neither gives zero.
        if (source->GetRuntimeClass() == MirelEngine::Texture2D::StaticClass())
        {
            Ref<MirelEngine::Texture2D> texture = Mirel::ScriptRuntime::RefCast<MirelEngine::Texture2D>(source);
            return MirelEngine::Vector2{float(texture->get_width()), float(texture->get_height())};
        }
        Ref<MirelEngine::Sprite> sprite = Mirel::ScriptRuntime::RefCast<MirelEngine::Sprite>(source);
        if (sprite.IsNull())
            return MirelEngine::Vector2{0.0f, 0.0f};
        // A sprite's size is that of its own rect: a 64 by 32 rect gives (64, 32), however large
        // its texture is.
        const MirelEngine::Rect rect = sprite->get_rect();
        return MirelEngine::Vector2{rect.m_Width, rect.m_Height};
    }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_PixelSize)
};

} // namespace Tarnwell
