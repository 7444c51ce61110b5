#include "Game/PlayerEntry/PlayerStart.h"

#include "Game/Levels/Startup/GameStartup.h"

namespace Game
{
void SetPlayerFirstScene(const char* name)
{
    Levels::GameStartup::SetFirstScene(name);
}
} // namespace Game
