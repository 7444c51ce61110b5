#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>

namespace
{
// Only one window is dragged at a time.
Vector2f g_DragStart;
Vector2f g_DragSize;

bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void Release(uint32_t& handle)
{
    if (handle != 0)
    {
        if (GetGUIScriptCalls().releaseHandle != nullptr)
            GetGUIScriptCalls().releaseHandle(handle);
        handle = 0;
    }
}

GUIWindow* WindowUnderMouse(GUIState& state)
{
    GUIWindowList& list = *state.m_Windows;
    InputEvent& event = state.GetEvent();
    if (list.modalWindow != nullptr && Contains(list.modalWindow->rect, event.mousePosition))
        return list.modalWindow;
    for (GUIWindow* window : list.windows)
    {
        state.m_Clip.SetMatrix(event, window->matrix);
        if (Contains(window->rect, event.mousePosition))
            return window;
    }
    return nullptr;
}

struct SavedLook
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
};

SavedLook Save(const GUIState& state)
{
    return {state.m_Clip.GetMatrix(), state.m_Color, state.m_BackgroundColor, state.m_ContentColor, state.m_Enabled};
}

void Restore(GUIState& state, const SavedLook& look)
{
    state.m_Clip.SetMatrix(state.GetEvent(), look.matrix);
    state.m_Color = look.color;
    state.m_BackgroundColor = look.backgroundColor;
    state.m_ContentColor = look.contentColor;
    state.m_Enabled = look.enabled;
}

void CallWindow(GUIState& state, GUIWindow& window)
{
    GUIWindowList& list = *state.m_Windows;
    InputEvent& event = state.GetEvent();
    state.m_Color = window.color;
    state.m_BackgroundColor = window.backgroundColor;
    state.m_ContentColor = window.contentColor;
    state.m_Enabled = window.enabled ? 1 : 0;
    state.m_Clip.SetMatrix(event, window.matrix);
    list.currentWindow = &window;
    const bool inside = Contains(window.rect, event.mousePosition);
    if (event.GetType() == kEventRepaint && inside)
        state.m_MouseUsed = 1;
    const int32_t showFocus = state.m_ShowKeyboardFocus;
    state.m_ShowKeyboardFocus = showFocus != 0 && list.focusedWindow == window.id ? 1 : 0;
    const GUIScriptCalls& calls = GetGUIScriptCalls();
    if (window.style != 0 && event.GetType() == kEventRepaint && calls.styleOfHandle != nullptr)
    {
        if (const GUIStyle* style = calls.styleOfHandle(window.style))
        {
            GUIContent title{window.titleText, window.titleImage, window.titleTooltip};
            style->Draw(state, window.rect, title, inside, false, list.focusedWindow == window.id, false);
        }
    }
    state.m_Clip.Push(event, window.rect, Vector2f(), Vector2f(), false);
    ObjectGUIState* previous = state.m_ObjectGUIState;
    BeginGUIObject(state, window.objectState);
    state.m_ShowKeyboardFocus = list.focusedWindow == window.id ? 1 : 0;
    if (calls.callWindowFunction != nullptr)
        calls.callWindowFunction(window);
    EndGUIObject(state);
    state.m_ObjectGUIState = previous;
    state.m_Clip.Pop(event);
    list.currentWindow = nullptr;
    state.m_ShowKeyboardFocus = showFocus;
}

void CallIfAlive(GUIState& state, GUIWindow* window)
{
    if (window != nullptr && window->function != 0)
        CallWindow(state, *window);
}
} // namespace

GUIWindow::~GUIWindow()
{
    ReleaseHandles();
}

void GUIWindow::ReleaseHandles()
{
    Release(function);
    Release(skin);
    Release(style);
}

GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* window : windows)
        MIREL_DELETE(window, kMemDefault);
    MIREL_DELETE(modalWindow, kMemDefault);
}

GUIWindow* GUIWindowList::Find(int32_t id) const
{
    for (GUIWindow* window : windows)
        if (window->id == id)
            return window;
    return nullptr;
}

void GUIWindowList::Sort()
{
    if (!needsSort)
        return;
    std::sort(windows.begin(), windows.end(), [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int32_t(i);
    needsSort = false;
}

void GUIWindowList::ReleaseHandles()
{
    for (GUIWindow* window : windows)
        window->ReleaseHandles();
    if (modalWindow != nullptr)
        modalWindow->ReleaseHandles();
}

void ReleaseWindowReferences(GUIWindowList* list)
{
    if (list != nullptr)
        list->ReleaseHandles();
}

bool HasModalWindow(const GUIState& state)
{
    return state.m_Windows != nullptr && state.m_Windows->modalWindow != nullptr;
}

Rectf DoWindow(GUIState& state, int32_t id, const Rectf& rect, const GUIWindowHandles& handles, const GUIContent& title,
               bool forceRect, bool modal)
{
    // The handles passed are the window's to keep or to free.
    GUIWindowHandles taken = handles;
    auto freeTaken = [&taken]() {
        Release(taken.function);
        Release(taken.skin);
        Release(taken.style);
    };
    if (state.m_Windows == nullptr)
        state.m_Windows = MIREL_NEW(GUIWindowList, kMemDefault);
    GUIWindowList& list = *state.m_Windows;
    if (list.currentWindow != nullptr)
    {
        MIREL_LOG_ERROR("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        freeTaken();
        return Rectf();
    }
    GUIWindow* window = list.Find(id);
    if (window == nullptr && list.modalWindow != nullptr && list.modalWindow->id == id)
        window = list.modalWindow;
    if (window == nullptr)
    {
        if (modal && list.modalWindow != nullptr)
        {
            MIREL_LOG_ERROR("You cannot show two modal windows at once");
            freeTaken();
            return rect;
        }
        window = MIREL_NEW(GUIWindow, kMemDefault);
        window->id = id;
        window->rect = rect;
        if (modal)
            list.modalWindow = window;
        else
        {
            list.windows.push_back(window);
            list.needsSort = true;
        }
    }
    else if (modal && window != list.modalWindow)
    {
        if (list.modalWindow == nullptr)
        {
            list.windows.erase(std::find(list.windows.begin(), list.windows.end(), window));
            list.modalWindow = window;
            list.needsSort = true;
        }
        else
            MIREL_LOG_ERROR("Attempting to show modal windows at once; the newer windows will not be modal");
    }

    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->titleText = title.text;
    window->titleTooltip = title.tooltip;
    window->titleImage = title.image;
    window->ReleaseHandles();
    window->function = taken.function;
    window->skin = taken.skin;
    window->style = taken.style;
    window->used = true;
    window->enabled = state.IsEnabled();
    window->color = state.m_Color;
    window->backgroundColor = state.m_BackgroundColor;
    window->contentColor = state.m_ContentColor;
    window->matrix = state.m_Clip.GetMatrix();
    window->forceRect = forceRect || modal;
    return window->rect;
}

void DragWindow(GUIState& state, const Rectf& dragRect)
{
    GUIWindow* window = state.m_Windows != nullptr ? state.m_Windows->currentWindow : nullptr;
    if (window == nullptr)
    {
        MIREL_LOG_ERROR("Dragwindow can only be called within a window callback");
        return;
    }
    InputEvent& event = state.GetEvent();
    const int32_t id = GetControlID(state, 0, kGUIFocusNative);
    int32_t& hot = state.m_IDs->hotControl;
    switch (GetEventTypeForControl(state, event, id))
    {
    case kEventMouseDown:
        if (Contains(dragRect, event.mousePosition))
        {
            hot = id;
            event.SetType(kEventUsed);
            const Vector2f origin = MapGUIPoint(window->matrix, Vector2f(window->rect.x, window->rect.y));
            const Vector2f& absolute = state.m_Clip.GetAbsoluteMousePosition();
            g_DragStart = Vector2f(absolute.x - origin.x, absolute.y - origin.y);
            g_DragSize = Vector2f(window->rect.width, window->rect.height);
        }
        break;
    case kEventMouseUp:
        if (hot == id)
        {
            hot = 0;
            event.SetType(kEventUsed);
        }
        break;
    case kEventMouseDrag:
        if (hot == id)
        {
            Matrix4x4f inverse;
            Matrix4x4f::Invert(window->matrix, inverse);
            const Vector2f& absolute = state.m_Clip.GetAbsoluteMousePosition();
            const Vector2f origin = MapGUIPoint(inverse, Vector2f(absolute.x - g_DragStart.x, absolute.y - g_DragStart.y));
            window->rect = Rectf(origin.x, origin.y, g_DragSize.x, g_DragSize.y);
            window->moved = true;
            event.SetType(kEventUsed);
        }
        break;
    default:
        break;
    }
}

Rectf GetWindowRect(GUIState& state, int32_t id)
{
    if (state.m_Windows != nullptr)
    {
        if (GUIWindow* window = state.m_Windows->Find(id))
            return window->rect;
        if (state.m_Windows->modalWindow != nullptr && state.m_Windows->modalWindow->id == id)
            return state.m_Windows->modalWindow->rect;
    }
    return Rectf();
}

void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindow* window = state.m_Windows->Find(id);
    if (window == nullptr && state.m_Windows->modalWindow != nullptr && state.m_Windows->modalWindow->id == id)
        window = state.m_Windows->modalWindow;
    if (window != nullptr && !(window->rect == rect))
    {
        window->rect = rect;
        window->moved = true;
    }
}

GUIWindow* FindFocusedWindow(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    GUIWindowList& list = *state.m_Windows;
    if (GUIWindow* window = list.Find(list.focusedWindow))
        return window;
    if (list.modalWindow != nullptr && list.modalWindow->id == list.focusedWindow)
        return list.modalWindow;
    return nullptr;
}

void RequestWindowFocus(GUIState& state, int32_t windowID)
{
    GUIWindowList* list = state.m_Windows;
    if (list != nullptr && (list->modalWindow == nullptr || list->modalWindow->id == windowID))
        list->focusedWindow = windowID;
}

void BeginWindows(GUIState& state, bool resetClip, bool ignoreModal)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowList& list = *state.m_Windows;
    InputEvent& event = state.GetEvent();
    const SavedLook look = Save(state);
    if (resetClip)
        state.m_Clip.Reset(event);
    list.Sort();
    GUIWindow* modal = ignoreModal ? nullptr : list.modalWindow;
    GUIWindow* target = nullptr;
    const int32_t type = event.GetType();
    switch (type)
    {
    case kEventMouseDown:
        list.focusedWindow = -1;
        target = modal != nullptr ? modal : WindowUnderMouse(state);
        if (target != nullptr)
        {
            target->depth = -1;
            list.focusedWindow = target->id;
            list.needsSort = true;
            list.Sort();
        }
        break;
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseDrag:
        if (modal != nullptr)
            target = modal;
        else
            target = state.m_IDs->hotControl != 0 ? FindFocusedWindow(state) : WindowUnderMouse(state);
        break;
    case kEventScrollWheel:
    case 9:
    case 10:
    case 15:
        target = modal != nullptr ? modal : WindowUnderMouse(state);
        break;
    case kEventRepaint:
        state.m_IDs->hoverAllowed = list.modalWindow != nullptr ? false : WindowUnderMouse(state) == nullptr;
        state.m_Clip.SetMatrix(event, look.matrix);
        return;
    case kEventLayout:
        for (GUIWindow* window : list.windows)
            window->used = false;
        if (list.modalWindow != nullptr)
            list.modalWindow->used = false;
        break;
    default:
        target = modal != nullptr ? modal : FindFocusedWindow(state);
        break;
    }
    if (target != nullptr && target->function != 0)
    {
        CallWindow(state, *target);
        const int32_t after = event.GetType();
        if (modal != nullptr && (after == kEventMouseDown || after == kEventScrollWheel ||
                                 (after >= kEventMouseUp && after <= kEventMouseDrag && state.m_IDs->hotControl == 0)))
            event.SetType(kEventIgnore);
    }
    Restore(state, look);
    if (resetClip)
        state.m_Clip.End(event);
}

void EndWindows(GUIState& state, bool ignoreModal)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowList& list = *state.m_Windows;
    InputEvent& event = state.GetEvent();
    const SavedLook look = Save(state);
    const int32_t type = event.GetType();
    if (type == kEventRepaint)
    {
        GUIWindow* top = list.modalWindow != nullptr ? list.modalWindow : WindowUnderMouse(state);
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            GUIWindow* window = list.windows[i];
            state.m_IDs->hoverAllowed = window == top && list.modalWindow == nullptr;
            CallIfAlive(state, window);
        }
        state.m_IDs->hoverAllowed = !(list.modalWindow != nullptr && !ignoreModal);
    }
    else if (type == kEventLayout)
    {
        for (auto it = list.windows.begin(); it != list.windows.end();)
        {
            if (!(*it)->used)
            {
                MIREL_DELETE(*it, kMemDefault);
                it = list.windows.erase(it);
                list.needsSort = true;
            }
            else
                ++it;
        }
        if (list.modalWindow != nullptr && !list.modalWindow->used)
        {
            MIREL_DELETE(list.modalWindow, kMemDefault);
            list.modalWindow = nullptr;
        }
        if (FindFocusedWindow(state) == nullptr)
            list.focusedWindow = -1;
        list.Sort();
        CallIfAlive(state, list.modalWindow);
        for (size_t i = 0; i < list.windows.size(); ++i)
            CallIfAlive(state, list.windows[i]);
    }
    Restore(state, look);
    if (type != kEventLayout && (list.modalWindow == nullptr || ignoreModal))
        list.ReleaseHandles();
}

void DrawModalWindow(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowList& list = *state.m_Windows;
    if (state.GetEvent().GetType() == kEventRepaint)
    {
        state.m_IDs->hoverAllowed = true;
        CallIfAlive(state, list.modalWindow);
    }
    if (state.GetEvent().GetType() != kEventLayout)
        list.ReleaseHandles();
}
