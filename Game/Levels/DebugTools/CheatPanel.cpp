/*
 * Draws a button for each prepared bridge while the level is in Building, and a notice otherwise.
 * A click decodes that preset's bytes and hands the model to the building editor.
 */
#include "Game/Levels/DebugTools/CheatPanel.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"

namespace Game
{
namespace ME = MirelEngine;

Ref<Tarnwell::DependencySet> CheatPanel::DeclareDependencies()
{
    // Looked up directly, not injected, so a scene without a list does not hold up the set-up;
    // DrawSection then returns the cursor unmoved.
    presetSource = ME::Object::FindObjectOfType<BridgePresetList>();
    Ref<CheatPanel> self(this);
    return Combine3(Empty(), Inject<BuildingController>(self, buildingEditor), Inject<LevelStateMachine>(self, level));
}

LayoutCursor CheatPanel::DrawSection(LayoutCursor cursor)
{
    if (ME::IsAlive(level) && level->GetState() == static_cast<int32_t>(LevelState::Building))
    {
        if (!ME::IsAlive(presetSource) || presetSource->presets.IsNull())
            return cursor;
        Ref<BridgePresetList::PresetList> presets = presetSource->presets;
        for (int32_t i = 0; i < presets->get_Count(); ++i)
        {
            Ref<BridgePresetList::BridgePreset> preset = presets->get_Item(i);
            // The row is taken whether or not its button is clicked, which keeps the layout the
            // same.
            const ME::Rect row = cursor.TakeRow(GuiScale::ButtonHeight());
            if (!ME::GUI::Button(row, preset->caption, ME::GUI::get_skin()->get_button()))
                continue;
            Ref<Persistence::BridgeRecord> model;
            // Bytes that do not decode leave the editor's bridge as it is.
            if (ModelBytesHelper::FromBytes(preset->data, model))
                buildingEditor->LoadBridgeModel(model);
        }
        return cursor;
    }
    ME::GUI::Label(cursor.TakeRow(GuiScale::ButtonHeight()), System::String::New(kNotice));
    return cursor;
}

} // namespace Game
