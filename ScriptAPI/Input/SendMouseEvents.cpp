/*
 * Each pass rebuilds the current hits from the cameras, then compares every slot with what earlier
 * passes left to choose the messages. DoSendMouseEvents walks the cameras and fills the slots;
 * SendEvents then handles one slot at a time, reading the button state and updating the remembered
 * hover and press hits. Those two live in static arrays, so a press in one pass can become a drag
 * or release in a later one. MakeState has to run before any slot is touched.
 */
#include "ScriptAPI/Input/SendMouseEvents.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/GUIElement.h"
#include "ScriptAPI/Graphics/GUILayer.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>
#include <limits>

namespace MirelEngine
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
template <class T>
bool Alive(const Ref<T>& object)
{
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(object));
}

template <class T>
bool Equal(const Ref<T>& a, const Ref<T>& b)
{
    return EngineObjectEquals(Ref<MirelEngine::Object>(a), Ref<MirelEngine::Object>(b));
}

} // namespace

bool SendMouseEvents::HitInfo::Exists() const
{
    return Alive(target) && Alive(camera);
}

bool SendMouseEvents::HitInfo::Compare(const HitInfo& other) const
{
    return Equal(target, other.target) && Equal(camera, other.camera);
}

void SendMouseEvents::HitInfo::SendMessage(const char* name) const
{
    target->SendMessage(Ref<System::String>(System::String::New(name)), SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::HitInfo::MarshalForPlatformCall(MarshalDirection)
{
    SR::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
            "%s", "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported.");
}

void SendMouseEvents::MakeState()
{
    // m_CurrentHit is assigned last, so finding it set means all three arrays exist.
    if (!m_CurrentHit.IsNull())
        return;
    m_LastHit = HitArray::New(kSlotCount);
    m_MouseDownHit = HitArray::New(kSlotCount);
    m_CurrentHit = HitArray::New(kSlotCount);
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRenderTextureCameras)
{
    MakeState();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The array is reused while the camera count stays the same; the loop below runs over its
    // length, so it must match exactly.
    if (m_Cameras.IsNull() || m_Cameras->GetLength() != count)
        m_Cameras = CameraArray::New(count);
    Camera::GetAllCameras(m_Cameras);
    HitArray& current = *m_CurrentHit;
    for (int32_t i = 0; i < kSlotCount; ++i)
        current[i] = HitInfo{};

    // With the mouse used the slots stay empty but SendEvents still runs: the hovered object gets
    // its exit, and a pressed one still gets its drag or release.
    if (!s_MouseUsed)
    {
        // In drawing order: a later camera overrides what earlier ones found where it hits.
        for (int32_t c = 0; c < m_Cameras->GetLength(); ++c)
        {
            Ref<Camera> camera = (*m_Cameras)[c];
            if (!Alive(camera))
                continue;
            if (skipRenderTextureCameras != 0 && Alive(camera->get_targetTexture()))
                continue;
            const Rect rect = camera->get_pixelRect();
            // The far edges are excluded: with x from 0 and width 100, 99.5 is inside and 100 is
            // not, so cameras side by side never share a pixel edge.
            if (!(mouse.x >= rect.m_XMin && mouse.x < rect.m_XMin + rect.m_Width && mouse.y >= rect.m_YMin &&
                  mouse.y < rect.m_YMin + rect.m_Height))
                continue;

            Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
            if (Alive(layer))
            {
                Ref<GUIElement> element = layer->HitTest(mouse);
                // A live layer that hits nothing empties the slot whatever the clear flags; a
                // camera without a layer leaves it alone.
                current[0] = Alive(element) ? HitInfo{element->get_gameObject(), camera} : HitInfo{};
            }
            // This comes after the GUI test, so an event mask of 0 turns off only the physics
            // hits.
            if (camera->get_eventMask() == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mouse);
            const float z = ray.m_Direction.z;
            // Dividing turns the clip depth into a length along the ray: planes at 0.3 and 1000
            // with z 0.5 give 999.7 / 0.5 = 1999.4. A z near 0 would divide by zero, hence the
            // infinite ray.
            const float distance = MathfApproximately(0.0f, z)
                                           ? std::numeric_limits<float>::infinity()
                                           : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            const int32_t layers = camera->get_cullingMask() & camera->get_eventMask();
            const int32_t clearFlags = int32_t(camera->get_clearFlags());
            // A camera that clears colour and hits nothing hides what the cameras under it found.
            Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, layers);
            if (Alive(hit3D))
                current[1] = HitInfo{hit3D, camera};
            else if (clearFlags == 1 || clearFlags == 2)
                current[1] = HitInfo{};
            Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, layers);
            if (Alive(hit2D))
                current[2] = HitInfo{hit2D, camera};
            else if (clearFlags == 1 || clearFlags == 2)
                current[2] = HitInfo{};
        }
    }
    // The slots are independent, so an object hit in both 3D and 2D gets both sets of messages.
    for (int32_t i = 0; i < kSlotCount; ++i)
        SendEvents(i, current[i]);
    s_MouseUsed = false;
}

// Press on A, move to B while holding, release there: A gets down, drags and up but no
// up-as-button, while B gets enter and over.
void SendMouseEvents::SendEvents(int32_t slot, const HitInfo& hit)
{
    // Every message goes only to a target still alive: a handler may destroy its own object, and
    // it then hears nothing more this pass.
    const auto send = [](const HitInfo& to, const char* name) {
        if (to.Exists())
            to.SendMessage(name);
    };
    HitInfo& down = (*m_MouseDownHit)[slot];
    HitInfo& last = (*m_LastHit)[slot];
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    if (pressed)
    {
        // A press on nothing records no target, so dragging onto an object afterwards sends it no
        // drag.
        if (hit.Exists())
        {
            down = hit;
            send(down, kMouseDownMessage);
        }
    }
    else if (!held)
    {
        if (down.Exists())
        {
            if (hit.Compare(down))
                send(down, kMouseUpAsButtonMessage);
            send(down, kMouseUpMessage);
            down = HitInfo{};
        }
    }
    else if (down.Exists())
        send(down, kMouseDragMessage);

    if (hit.Compare(last))
    {
        send(hit, kMouseOverMessage);
    }
    else
    {
        send(last, kMouseExitMessage);
        send(hit, kMouseEnterMessage);
        send(hit, kMouseOverMessage);
    }
    // Stored even when empty, so the exit is sent once and not on every following pass.
    last = hit;
}

} // namespace MirelEngine
