#include "Tests/ScriptAPI/IMGUIGLESScene.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Text/TextRenderingModule.h"

#include <gtest/gtest.h>

void IMGUIGLESScene::SetUp()
{
    m_OwnModule = !HaveGUIStates();
    // The skin's styles load as styles only while the GUI module names their class.
    if (m_OwnModule)
        CreateIMGUIModule();
    if (!StartScene(3, m_Width, m_Height, kSurfaceViewport))
        return;
    TextRenderingPrivate::CreateTextRenderingModule();
    SetGUIStyleMedia(&m_Media);
}

void IMGUIGLESScene::TearDown()
{
    if (m_Device != nullptr)
    {
        SetGUIStyleMedia(nullptr);
        TextRenderingPrivate::DestroyTextRenderingModule();
    }
    StopScene();
    // The skin's styles hold native records that their finalisers free.
    Mirel::ScriptRuntime::RuntimeApiCollect();
    Mirel::ScriptRuntime::RuntimeApiRunPendingFinalizers();
    if (m_OwnModule)
        DestroyIMGUIModule();
    SetDefaultGUIStyleFont(0);
}
