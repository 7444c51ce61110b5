#include "Game/Bridge/BuildingController.h"

namespace Game
{

// Nothing is kept yet: the undo history records link creations once it exists.
void BuildingController::RecordLinkCreation(bool, std::optional<MirelEngine::Vector2>, MirelEngine::Vector2,
                                            MirelEngine::Vector2)
{
}

} // namespace Game
