/*
 * Gives each direction its own button object at construction, so the getters have one to return
 * before injection runs.
 */
#include "Game/Vehicles/Controls/DriveInputService.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

DriveInputService::DriveInputService()
{
    verticalPositive = SR::New<VirtualButton>();
    verticalNegative = SR::New<VirtualButton>();
    horizontalPositive = SR::New<VirtualButton>();
    horizontalNegative = SR::New<VirtualButton>();
}

} // namespace Game
