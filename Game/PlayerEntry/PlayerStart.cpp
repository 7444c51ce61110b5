#include "Game/PlayerEntry/PlayerStart.h"

#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Levels/Startup/GameStartup.h"

namespace Game
{
void SetPlayerFirstScene(const char* name)
{
    Levels::GameStartup::SetFirstScene(name);
    // A named first scene may be one of the test levels, which only such a start reaches.
    Tarnwell::CsvTableLoader::SetTestLevelsIncluded(name != nullptr && name[0] != '\0');
}
} // namespace Game
