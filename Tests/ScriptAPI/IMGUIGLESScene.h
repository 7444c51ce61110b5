#pragma once

// What the suites that draw the immediate-mode GUI headless on the OpenGL ES device with the
// player data's default skin share, over the GLES scene support: the GUI module where the program
// has none, the text rendering module and the style text measure, the script objects' native
// records freed after each test, and the skins' style holders released at the program's end.
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <cstdint>

// A test on a screen of the fixture's size, drawn into surfaces of that size at the device's
// third level.
class IMGUIGLESScene : public HeadlessGLESScene
{
protected:
    IMGUIGLESScene(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}

    void SetUp() override;
    void TearDown() override;

    const int32_t m_Width;
    const int32_t m_Height;
    GUIStyleTextMedia m_Media;

private:
    bool m_OwnModule = false;
};
