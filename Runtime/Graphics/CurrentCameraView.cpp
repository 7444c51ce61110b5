/*
 * Keeps the address of the caller's view record, not a copy, in one global.
 */
#include "Runtime/Graphics/CurrentCameraView.h"

namespace
{
const CurrentCameraView* s_CurrentCameraView = nullptr;
} // namespace

const CurrentCameraView* GetCurrentCameraView()
{
    return s_CurrentCameraView;
}

void SetCurrentCameraView(const CurrentCameraView* view)
{
    s_CurrentCameraView = view;
}
