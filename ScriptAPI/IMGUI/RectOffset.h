#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Rect.h"

#include <cstdint>
#include <cstdio>

// MirelEngine.RectOffset: four int margins (left, right, top, bottom), the padding of GUI styles
// and of the UI layout groups; the script side of one native offset that it owns from construction
// until it is finalised. A new offset is all zero. Main thread.
namespace MirelEngine
{

class RectOffset final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RectOffset, System::Object, "MirelEngine", "RectOffset")

    RectOffset() { s_Init(this); }
    RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        s_Init(this);
        set_left(left);
        set_right(right);
        set_top(top);
        set_bottom(bottom);
    }

    // A view of a record inside another object's native value (a style's margin, say).
    RectOffset(Ref<System::Object> sourceStyle, void* record) : m_SourceStyle(sourceStyle) { m_Ptr.value = record; }

    // Releases an owned native offset, then always the base finaliser; a borrowed one is left to
    // its owner.
    void Finalize() override
    {
        try
        {
            if (m_SourceStyle.IsNull())
                s_Cleanup(this);
        }
        catch (...)
        {
            System::Object::Finalize();
            throw;
        }
        System::Object::Finalize();
    }

    int32_t get_left() { return s_GetLeft(this); }
    void set_left(int32_t value) { s_SetLeft(this, value); }
    int32_t get_right() { return s_GetRight(this); }
    void set_right(int32_t value) { s_SetRight(this, value); }
    int32_t get_top() { return s_GetTop(this); }
    void set_top(int32_t value) { s_SetTop(this, value); }
    int32_t get_bottom() { return s_GetBottom(this); }
    void set_bottom(int32_t value) { s_SetBottom(this, value); }
    // left + right and top + bottom.
    int32_t get_horizontal() { return s_GetHorizontal(this); }
    int32_t get_vertical() { return s_GetVertical(this); }
    MIREL_METHOD(get_left)
    MIREL_METHOD(set_left)
    MIREL_METHOD(get_right)
    MIREL_METHOD(set_right)
    MIREL_METHOD(get_top)
    MIREL_METHOD(set_top)
    MIREL_METHOD(get_bottom)
    MIREL_METHOD(set_bottom)
    MIREL_METHOD(get_horizontal)
    MIREL_METHOD(get_vertical)

    // The rectangle grown by the offsets (x - left, y - top, width + horizontal, height + vertical).
    Rect Add(Rect rect)
    {
        Rect result{};
        s_Add(this, BindingOf<Mirel::ScriptRuntime::BindingRect>(rect),
              BindingOf<Mirel::ScriptRuntime::BindingRect>(result));
        return result;
    }
    // The rectangle shrunk by the offsets, the inverse of Add.
    Rect Remove(Rect rect)
    {
        Rect result{};
        s_Remove(this, BindingOf<Mirel::ScriptRuntime::BindingRect>(rect),
                 BindingOf<Mirel::ScriptRuntime::BindingRect>(result));
        return result;
    }
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)

    Ref<System::String> ToString() override
    {
        char text[96];
        std::snprintf(text, sizeof(text), "RectOffset(left %d, right %d, top %d, bottom %d)", get_left(), get_right(),
                      get_top(), get_bottom());
        return System::String::New(text);
    }

    // Null until the constructor made the native offset, and again after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
    // The owner of a borrowed record; null when this offset owns its record.
    MIREL_FIELD_F(Ref<System::Object>, m_SourceStyle, Mirel::ScriptRuntime::kFieldPrivate);

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_Init, void(O*), "MirelEngine.RectOffset::Init()");
    MIREL_BOUND_MEMBER(s_Cleanup, void(O*), "MirelEngine.RectOffset::Cleanup()");
    MIREL_BOUND_MEMBER(s_GetLeft, int32_t(O*), "MirelEngine.RectOffset::get_left()");
    MIREL_BOUND_MEMBER(s_SetLeft, void(O*, int32_t), "MirelEngine.RectOffset::set_left(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRight, int32_t(O*), "MirelEngine.RectOffset::get_right()");
    MIREL_BOUND_MEMBER(s_SetRight, void(O*, int32_t), "MirelEngine.RectOffset::set_right(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetTop, int32_t(O*), "MirelEngine.RectOffset::get_top()");
    MIREL_BOUND_MEMBER(s_SetTop, void(O*, int32_t), "MirelEngine.RectOffset::set_top(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetBottom, int32_t(O*), "MirelEngine.RectOffset::get_bottom()");
    MIREL_BOUND_MEMBER(s_SetBottom, void(O*, int32_t), "MirelEngine.RectOffset::set_bottom(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetHorizontal, int32_t(O*), "MirelEngine.RectOffset::get_horizontal()");
    MIREL_BOUND_MEMBER(s_GetVertical, int32_t(O*), "MirelEngine.RectOffset::get_vertical()");
    // Static calls: the offset is the first argument.
    MIREL_BOUND_MEMBER(
        s_Add, void(O*, const Mirel::ScriptRuntime::BindingRect*, Mirel::ScriptRuntime::BindingRect*),
        "MirelEngine.RectOffset::INTERNAL_CALL_Add(MirelEngine.RectOffset,MirelEngine.Rect&,MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(
        s_Remove, void(O*, const Mirel::ScriptRuntime::BindingRect*, Mirel::ScriptRuntime::BindingRect*),
        "MirelEngine.RectOffset::INTERNAL_CALL_Remove(MirelEngine.RectOffset,MirelEngine.Rect&,MirelEngine.Rect&)");
};

} // namespace MirelEngine
