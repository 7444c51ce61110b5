/*
 * Forwards both queries unchanged to InputModeHelper and keeps no state of its own.
 */
#include "Game/UI/DpiInputHelper.h"

#include "Game/UI/InputModeHelper.h"

namespace Game
{

bool DpiInputHelper::HasNonTouchActivity()
{
    return InputModeHelper::IsPointerInUse();
}

bool DpiInputHelper::IsGestureKitInputMode()
{
    return InputModeHelper::UsesExternalTouchSource();
}

} // namespace Game
