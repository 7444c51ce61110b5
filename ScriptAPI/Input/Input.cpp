#include "ScriptAPI/Input/Input.h"

namespace MirelEngine
{

Ref<Input::TouchArray> Input::InputGetAllTouches()
{
    // The count is read once: the list cannot change within the frame.
    const int32_t count = get_touchCount();
    Ref<TouchArray> touches = TouchArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

} // namespace MirelEngine
