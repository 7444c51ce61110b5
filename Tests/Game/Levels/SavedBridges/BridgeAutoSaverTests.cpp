// The bridge saver's pause save beside a cloud sync: held back while the sync is busy, run once it
// is Ready or gone; a return to the foreground never saves.
#include "Game/Persistence/Cloud/CloudSync.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Game/Levels/Views/MenuStateTestScripts.h"

#include <gtest/gtest.h>

namespace
{
namespace ME = MirelEngine;
namespace State = Game::Persistence::CloudSyncState;
using Game::Persistence::CloudSync;
using Mirel::ScriptRuntime::Ref;

class BridgeAutoSaverTest : public menu_state_test::MenuStateTest
{
};

// Calls OnPause directly and reads the saver's own count, first with no sync, then in each listed
// sync state, and last with a destroyed sync.
TEST_F(BridgeAutoSaverTest, APauseSavesOnlyWithoutABusyCloudSync)
{
    Ref<ME::GameObject> scene = MakeGameObject("Scene");
    Ref<menu_state_test::CountingSaver> saver = AddScript<menu_state_test::CountingSaver>(scene);
    saver->OnPause(true);
    EXPECT_EQ(saver->saves, 1) << "no sync";

    saver->cloudSync = AddScript<CloudSync>(scene);
    struct Case
    {
        int32_t state;
        bool paused;
        int32_t saves;
    };
    // Of the pauses, Ready alone lets the save through. The last row keeps Ready but passes false,
    // so the missing save there is due to the return to the foreground.
    const Case cases[] = {
        {State::kUninitialised, true, 0}, {State::kTransferring, true, 0}, {State::kUpdating, true, 0},
        {State::kResolvingConflict, true, 0}, {State::kApplying, true, 0}, {State::kReady, true, 1},
        {State::kReady, false, 0},
    };
    for (const Case& c : cases)
    {
        saver->cloudSync->SetState(c.state);
        saver->saves = 0;
        saver->OnPause(c.paused);
        EXPECT_EQ(saver->saves, c.saves) << "state " << c.state << " paused " << c.paused;
    }

    // The sync is destroyed while in a state that held the save back above, and the saver's field
    // is not cleared. The save that follows therefore shows that a destroyed sync counts as none.
    saver->cloudSync->SetState(State::kTransferring);
    ME::Object::DestroyImmediate(Ref<ME::Object>(saver->cloudSync.Get()), false);
    saver->saves = 0;
    saver->OnPause(true);
    EXPECT_EQ(saver->saves, 1) << "a destroyed sync holds nothing back";
    TakeLog();
}
} // namespace
