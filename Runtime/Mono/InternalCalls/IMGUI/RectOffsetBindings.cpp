/*
 * Gives scripts a native RectOffset behind a managed object that holds its pointer.
 * RectOffset_Init allocates the offset and hands it to the managed object, the accessors and the
 * two rectangle calls reach it through Offset, and RectOffset_Cleanup gives it back. Init
 * therefore has to run on an object before anything else does. RegisterRectOffsetBindings ties
 * each function to the managed method name that scripts call.
 */
#include "Runtime/Mono/InternalCalls/IMGUI/RectOffsetBindings.h"

#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
// The helper takes the address of the reference, hence &self on the local parameter. Use the
// result within the call only: it refers to memory that RectOffset_Cleanup frees.
RectOffset& Offset(ManagedObject* self)
{
    return *GetPointerHolderNative<RectOffset>(&self, kPointerHolderReleasedMessage);
}

void RectOffset_Init(ManagedObject* self)
{
    // The label kMemDefault appears in the allocation, the adoption and the release; change all
    // three together.
    AdoptPointerHolderNative<RectOffset, kMemDefault>(self, MIREL_NEW(RectOffset, kMemDefault));
}

// Called from the managed finaliser; the field is cleared with the offset.
void RectOffset_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<RectOffset>(self, kMemDefault);
}

int32_t RectOffset_get_left(ManagedObject* self)
{
    return Offset(self).m_Left;
}

int32_t RectOffset_get_right(ManagedObject* self)
{
    return Offset(self).m_Right;
}

int32_t RectOffset_get_top(ManagedObject* self)
{
    return Offset(self).m_Top;
}

int32_t RectOffset_get_bottom(ManagedObject* self)
{
    return Offset(self).m_Bottom;
}

void RectOffset_set_left(ManagedObject* self, int32_t value)
{
    Offset(self).m_Left = value;
}

void RectOffset_set_right(ManagedObject* self, int32_t value)
{
    Offset(self).m_Right = value;
}

void RectOffset_set_top(ManagedObject* self, int32_t value)
{
    Offset(self).m_Top = value;
}

void RectOffset_set_bottom(ManagedObject* self, int32_t value)
{
    Offset(self).m_Bottom = value;
}

// Summed anew on each call, so it follows the setters. Negative edges count as they are: left -3
// and right 5 give 2.
int32_t RectOffset_get_horizontal(ManagedObject* self)
{
    const RectOffset& offset = Offset(self);
    return offset.m_Left + offset.m_Right;
}

int32_t RectOffset_get_vertical(ManagedObject* self)
{
    const RectOffset& offset = Offset(self);
    return offset.m_Top + offset.m_Bottom;
}

// The origin moves out by left and top, and the size grows by both edges of its axis. With left 1,
// right 2, top 3 and bottom 4, (10, 20, 100, 50) becomes (9, 17, 103, 57).
void RectOffset_INTERNAL_CALL_Add(ManagedObject* self, const ScriptingRect* rect, ScriptingRect* result)
{
    const RectOffset& offset = Offset(self);
    *result = {rect->x - float(offset.m_Left), rect->y - float(offset.m_Top),
               rect->width + float(offset.m_Left + offset.m_Right), rect->height + float(offset.m_Top + offset.m_Bottom)};
}

// Undoes Add: the same edges turn (9, 17, 103, 57) back into (10, 20, 100, 50). The size is not
// clamped, so a width of 2 less edges of 3 gives -1.
void RectOffset_INTERNAL_CALL_Remove(ManagedObject* self, const ScriptingRect* rect, ScriptingRect* result)
{
    const RectOffset& offset = Offset(self);
    *result = {rect->x + float(offset.m_Left), rect->y + float(offset.m_Top),
               rect->width - float(offset.m_Left + offset.m_Right), rect->height - float(offset.m_Top + offset.m_Bottom)};
}
} // namespace

void RegisterRectOffsetBindings()
{
    RegisterInternalCall("MirelEngine.RectOffset::Init", &RectOffset_Init);
    RegisterInternalCall("MirelEngine.RectOffset::Cleanup", &RectOffset_Cleanup);
    RegisterInternalCall("MirelEngine.RectOffset::get_left", &RectOffset_get_left);
    RegisterInternalCall("MirelEngine.RectOffset::get_right", &RectOffset_get_right);
    RegisterInternalCall("MirelEngine.RectOffset::get_top", &RectOffset_get_top);
    RegisterInternalCall("MirelEngine.RectOffset::get_bottom", &RectOffset_get_bottom);
    RegisterInternalCall("MirelEngine.RectOffset::set_left", &RectOffset_set_left);
    RegisterInternalCall("MirelEngine.RectOffset::set_right", &RectOffset_set_right);
    RegisterInternalCall("MirelEngine.RectOffset::set_top", &RectOffset_set_top);
    RegisterInternalCall("MirelEngine.RectOffset::set_bottom", &RectOffset_set_bottom);
    RegisterInternalCall("MirelEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal);
    RegisterInternalCall("MirelEngine.RectOffset::get_vertical", &RectOffset_get_vertical);
    RegisterInternalCall("MirelEngine.RectOffset::INTERNAL_CALL_Add", &RectOffset_INTERNAL_CALL_Add);
    RegisterInternalCall("MirelEngine.RectOffset::INTERNAL_CALL_Remove", &RectOffset_INTERNAL_CALL_Remove);
}
