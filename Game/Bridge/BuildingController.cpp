#include "Game/Bridge/BuildingController.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

void BuildingController::RecordChange(int32_t group, Ref<BuildingRevert> revert)
{
    if (history.IsNull())
        history = ChangeList::New();
    Ref<BuildingChange> change = SR::New<BuildingChange>();
    change->group = group;
    change->revert = revert;
    history->Add(change);
}

bool BuildingController::Undo()
{
    bool undone = false;
    if (!history.IsNull() && history->Count() > 0)
    {
        const int32_t group = (*history)[history->Count() - 1]->group;
        while (history->Count() > 0 && (*history)[history->Count() - 1]->group == group)
        {
            Ref<BuildingChange> change = (*history)[history->Count() - 1];
            history->RemoveAt(history->Count() - 1);
            if (!change->revert.IsNull())
                change->revert->Invoke();
        }
        undone = true;
    }
    Changed.Raise();
    return undone;
}

} // namespace Game
