#pragma once

#include "Game/Framework/Values/SourceValues.h"
#include "Game/Progress/LevelRecord.h"

// The saved bridges of the level its source holds (a level item context, found by type and the
// optional source name), as the list of the saved-bridge screen shows them: the record's own list,
// in the order they were saved. Every change of the record (an entry added, removed or renamed)
// tells the list again; without a level there is no list. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelBridgesBinder final
    : public Tarnwell::SourceValue<Ref<LevelRecord::BridgeEntryList>, Ref<LevelRecord>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<LevelRecord::BridgeEntryList>, Ref<LevelRecord>>;
    MIREL_CLASS(LevelBridgesBinder, SourceBase, "Game", "LevelBridgesBinder")

    Ref<LevelRecord::BridgeEntryList> Convert(Ref<LevelRecord> level) override { return level->get_BridgeEntries(); }
    MIREL_METHOD(Convert)
};

} // namespace Game
