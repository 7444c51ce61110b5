#include "Runtime/IMGUI/GUIStyle.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace Script = MirelEngine;

// Without any camera the main camera is null and the list of cameras is empty, not null.
TEST(ScriptCamera, WithoutCamerasMainIsNullAndTheListEmpty)
{
    EXPECT_TRUE(Script::Camera::get_main().IsNull());
    Ref<Script::Camera::CameraArray> all = Script::Camera::get_allCameras();
    ASSERT_FALSE(all.IsNull());
    EXPECT_EQ(all->GetLength(), 0);
}

TEST(ScriptGUI, ANewStyleOwnsADefaultNativeStyleAndANewContentIsEmpty)
{
    Ref<Script::GUIStyle> style = Mirel::ScriptRuntime::New<Script::GUIStyle>();
    auto* native = static_cast<GUIStyle*>(style->m_Ptr.value);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->m_RichText);
    EXPECT_EQ(native->m_FontSize, 0);
    style->Finalize();
    EXPECT_EQ(style->m_Ptr.value, nullptr);

    Ref<Script::GUIContent> content = Mirel::ScriptRuntime::New<Script::GUIContent>();
    EXPECT_EQ(content->get_text()->ToUTF8(), "");
    EXPECT_EQ(content->get_tooltip()->ToUTF8(), "");
    EXPECT_TRUE(content->get_image().IsNull());
}
} // namespace
