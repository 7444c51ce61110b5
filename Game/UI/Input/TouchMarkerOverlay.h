#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// A debugging overlay that draws a labelled box under every current touch: by default those the
// external contact source holds (TouchInputBridge: each finger slot that is down, and its pointer),
// or with its toggle switched off the engine's touches. Main thread, from the GUI events.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TouchMarkerOverlay : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TouchMarkerOverlay, MirelEngine::MonoBehaviour, "Game", "TouchMarkerOverlay")

    static constexpr const char* kCaption = "Touch markers";
    static constexpr const char* kToggleLabel = "External touches";
    static constexpr const char* kMarkerFormat = "{0}";
    static constexpr float kMarkerSize = 30.0f;
    // The external source's pointer is labelled after its finger slots.
    static constexpr int32_t kPointerLabel = 8;

    // True draws the engine's touches, false those of the external source.
    MIREL_FIELD(bool, showEngineTouches) = false;

    // Switches on the external source's second input option.
    void Start();
    void OnGUI();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnGUI)

    // A box labelled with the index, centred on the screen position (y up).
    void DrawMarker(int32_t index, MirelEngine::Vector2 screenPosition);
    MIREL_METHOD(DrawMarker)
    // The box's GUI rectangle (y down) for a screen position on a screen of that height.
    static MirelEngine::Rect MarkerRect(MirelEngine::Vector2 screenPosition, int32_t screenHeight);
};

} // namespace Game
