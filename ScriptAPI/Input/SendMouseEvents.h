#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Graphics/Camera.h"

#include <cstdint>

// MirelEngine.SendMouseEvents: once a frame, called by the player loop, finds for each camera the
// object under the mouse in three slots (a legacy screen GUI element, a 3D physics hit, a 2D
// physics hit) and sends the object the seven mouse messages as the pointer enters, stays over,
// leaves, presses, drags and releases it (button 0). The GUI marks the mouse as used when one of
// its events took it, and the next pass then finds no hits. Main thread, before the behaviours'
// update.
namespace MirelEngine
{

// The names of the seven messages, the methods a script defines to hear them.
inline constexpr const char* kMouseDownMessage = "OnMouseDown";
inline constexpr const char* kMouseDragMessage = "OnMouseDrag";
inline constexpr const char* kMouseUpAsButtonMessage = "OnMouseUpAsButton";
inline constexpr const char* kMouseUpMessage = "OnMouseUp";
inline constexpr const char* kMouseEnterMessage = "OnMouseEnter";
inline constexpr const char* kMouseOverMessage = "OnMouseOver";
inline constexpr const char* kMouseExitMessage = "OnMouseExit";

class SendMouseEvents final : public System::Object
{
    MIREL_CLASS(SendMouseEvents, System::Object, "MirelEngine", "SendMouseEvents")

public:
    // A slot's hit: the game object and the camera that found it.
    struct HitInfo
    {
        MIREL_VALUE_TYPE(HitInfo, "MirelEngine", "SendMouseEvents/HitInfo")
        MIREL_FIELD(Ref<GameObject>, target);
        MIREL_FIELD(Ref<Camera>, camera);

        // Both the target and the camera are alive engine objects.
        bool Exists() const;
        // The targets and the cameras are equal by engine-object equality.
        bool Compare(const HitInfo& other) const;
        // The named message to every script of the target, no receiver required; a null target
        // raises NullReferenceException.
        void SendMessage(const char* name) const;

        // A platform call cannot carry the record: it holds references. Raises
        // MarshalDirectiveException either way.
        [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
    };
    using HitArray = Mirel::ScriptRuntime::ManagedArray<HitInfo>;
    using CameraArray = Camera::CameraArray;

    static constexpr int32_t kSlotCount = 3;

    // One pass; skipRenderTextureCameras non-zero leaves out cameras that draw into a texture.
    static void DoSendMouseEvents(int32_t skipRenderTextureCameras);
    // The GUI took the mouse: the next pass finds no hits.
    static void SetMouseMoved() { s_MouseUsed = true; }
    MIREL_METHOD(DoSendMouseEvents)
    MIREL_METHOD(SetMouseMoved)

    // The message rules of one slot for this pass's hit.
    static void SendEvents(int32_t slot, const HitInfo& hit);

    // The state between passes; the arrays are made on first use, three empty hits each.
    MIREL_STATIC_FIELD_F(bool, s_MouseUsed, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_STATIC_FIELD_F(Ref<HitArray>, m_LastHit, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<HitArray>, m_MouseDownHit, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<HitArray>, m_CurrentHit, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<CameraArray>, m_Cameras, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static void MakeState();
};

} // namespace MirelEngine
