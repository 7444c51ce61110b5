#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"

// The observable wrapper around the profile's statistics record: its listeners hear every change
// that goes through it. Made anew by each profile load. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class PlayerStatistics final : public Tarnwell::ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlayerStatistics, Tarnwell::ObservableSource, "Game.Levels", "PlayerStatistics")
    PlayerStatistics() = default;
    explicit PlayerStatistics(Ref<Persistence::StatisticsRecord> record)
        : record(record)
    {
    }

    MIREL_FIELD_F(Ref<Persistence::StatisticsRecord>, record, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Persistence::StatisticsRecord> get_Record() { return record; }
    MIREL_METHOD(get_Record)
};

} // namespace Game::Levels
