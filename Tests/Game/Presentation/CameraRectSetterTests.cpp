/*
 * Checks how a saved screen rectangle is read from the player preferences, brought into range and
 * handed to cameras. The loading cases save four floats, call LoadRect on a setter whose object is
 * inactive, and compare the returned rectangle, in places also the setter's own fields. A further
 * case activates the object and follows the rectangle through set-up, regained focus and a scene
 * load. The last one calls the static apply functions directly, without a setter.
 */
#include "Game/Presentation/Camera/CameraRectSetter.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::CameraRectSetter;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void ExpectRect(const ME::Rect& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.RectGetX(), x);
    EXPECT_FLOAT_EQ(rect.RectGetY(), y);
    EXPECT_FLOAT_EQ(rect.RectGetWidth(), width);
    EXPECT_FLOAT_EQ(rect.RectGetHeight(), height);
}

// Cameras on objects of their own, and the test's own player preferences.
class CameraRectSetterTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    Ref<ME::Camera> MakeCamera(const char* name)
    {
        return SR::RefCast<ME::Camera>(MakeGameObject(name)->AddComponent(SR::TypeOf<ME::Camera>()));
    }
    // Writes the preferences only. A setter goes on using the rectangle it holds until LoadRect or
    // a scene load reads these keys.
    static void SaveRect(float x, float y, float width, float height)
    {
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectXKey), x);
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectYKey), y);
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectWidthKey), width);
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectHeightKey), height);
    }
    // A setter that is not injected until the test activates its object.
    Ref<CameraRectSetter> MakeSetter()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Screen Rect");
        // The object has to be inactive before the script is added, so that tests can fill fields
        // or save preferences ahead of the setter's start-up.
        holder->SetActive(false);
        return AddScript<CameraRectSetter>(holder);
    }
};

TEST_F(CameraRectSetterTest, WithoutSavedKeysTheRectangleIsTheFullScreen)
{
    Ref<CameraRectSetter> setter = MakeSetter();
    // These stale values show that LoadRect overwrites the fields as well as returning a
    // rectangle: 0.3 must become 0 and 0.2 must become 1.
    setter->x = 0.3f;
    setter->width = 0.2f;
    ExpectRect(setter->LoadRect(), 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(setter->x, 0.0f);
    EXPECT_FLOAT_EQ(setter->width, 1.0f);
}

TEST_F(CameraRectSetterTest, ASavedRectangleWithoutAnAreaOrNotANumberIsOneWarningAndTheFullScreen)
{
    const float nan = std::nanf("");
    struct Case
    {
        float x, y, width, height;
        bool usable;
    };
    // The first row is the control that loads unchanged. The others each break one value: a zero
    // width, a negative height, an x that is not a number, an infinite width.
    const Case cases[] = {
        {0.1f, 0.1f, 0.8f, 0.8f, true}, {0.0f, 0.0f, 0.0f, 0.8f, false}, {0.0f, 0.0f, 0.8f, -0.5f, false},
        {nan, 0.0f, 1.0f, 1.0f, false}, {0.0f, 0.0f, 1.0f, INFINITY, false},
    };
    Ref<CameraRectSetter> setter = MakeSetter();
    for (const Case& c : cases)
    {
        SaveRect(c.x, c.y, c.width, c.height);
        // Empties the log, so that the text taken after LoadRect comes from that call alone.
        TakeLog();
        const ME::Rect rect = setter->LoadRect();
        const std::string log = TakeLog();
        if (c.usable)
            ExpectRect(rect, c.x, c.y, c.width, c.height);
        else
            ExpectRect(rect, 0.0f, 0.0f, 1.0f, 1.0f);
        // Checked both ways: an unusable rectangle must log the warning, and a usable one must
        // not.
        EXPECT_EQ(log.find(CameraRectSetter::kUnusableRect) != std::string::npos, !c.usable) << c.width;
        EXPECT_FLOAT_EQ(setter->width, rect.RectGetWidth());
    }
}

TEST_F(CameraRectSetterTest, ASavedRectangleIsKeptInsideTheScreenAndNoSmallerThanTheCalibrationAllows)
{
    struct Case
    {
        float x, y, width, height;
        float expectedX, expectedY, expectedWidth, expectedHeight;
    };
    // Size is settled before position. In the third row the width 0.5 grows to 0.8 and the height
    // 1.2 shrinks to 1, so x moves from 0.3 to 1 - 0.8 = 0.2. In the second, x rises from -0.1 to
    // 0, and y 0.5 with height 0.9 would end at 1.4, so y drops to 0.1. The last row ends at 0.95
    // and 1.0 and stays as it is.
    const Case cases[] = {
        {-1.0f, std::nanf(""), 5.0f, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {-0.1f, 0.5f, 0.9f, 0.9f, 0.0f, 0.1f, 0.9f, 0.9f},
        {0.3f, 0.0f, 0.5f, 1.2f, 0.2f, 0.0f, 0.8f, 1.0f},
        {0.05f, 0.15f, 0.9f, 0.85f, 0.05f, 0.15f, 0.9f, 0.85f},
    };
    Ref<CameraRectSetter> setter = MakeSetter();
    for (const Case& c : cases)
    {
        SaveRect(c.x, c.y, c.width, c.height);
        ExpectRect(setter->LoadRect(), c.expectedX, c.expectedY, c.expectedWidth, c.expectedHeight);
    }
}

TEST_F(CameraRectSetterTest, EveryCameraButTheExcludedOneDrawsIntoTheSavedRectangleOnceSetUp)
{
    Ref<ME::Camera> main = MakeCamera("Main Camera");
    Ref<ME::Camera> overlay = MakeCamera("Overlay Camera");
    Ref<ME::Camera> excluded = MakeCamera(CameraRectSetter::kExcludedCameraName);
    // Saved before the object is activated, because the setter reads the preferences while it sets
    // up.
    SaveRect(0.05f, 0.1f, 0.9f, 0.8f);

    Ref<CameraRectSetter> setter = MakeSetter();
    setter->get_gameObject()->SetActive(true);
    Frames(2);
    ExpectRect(main->get_rect(), 0.05f, 0.1f, 0.9f, 0.8f);
    ExpectRect(overlay->get_rect(), 0.05f, 0.1f, 0.9f, 0.8f);
    ExpectRect(excluded->get_rect(), 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FALSE(CameraRectSetter::get_Instance().IsNull());

    // Regaining focus applies the kept rectangle without reading the preferences again; a scene
    // load reads them anew.
    SaveRect(0.0f, 0.0f, 0.8f, 0.8f);
    // Reset by hand, so that a later change of this camera can only come from the setter applying
    // its rectangle again.
    main->set_rect(ME::RectCtor(0.0f, 0.0f, 1.0f, 1.0f));
    setter->OnApplicationFocus(false);
    ExpectRect(main->get_rect(), 0.0f, 0.0f, 1.0f, 1.0f);
    setter->OnApplicationFocus(true);
    ExpectRect(main->get_rect(), 0.05f, 0.1f, 0.9f, 0.8f);
    setter->OnLevelWasLoaded(1);
    ExpectRect(main->get_rect(), 0.0f, 0.0f, 0.8f, 0.8f);
    ExpectRect(overlay->get_rect(), 0.0f, 0.0f, 0.8f, 0.8f);
    ExpectRect(excluded->get_rect(), 0.0f, 0.0f, 1.0f, 1.0f);
}

TEST_F(CameraRectSetterTest, ObjectsThatAreGoneOrHaveNoCameraAreSkipped)
{
    Ref<ME::Camera> camera = MakeCamera("Camera");
    Ref<ME::GameObject> plain = MakeGameObject("Plain");
    Ref<ME::GameObject> gone = MakeGameObject("Gone");
    // The reference itself is not null afterwards; only the engine object behind it is gone. That
    // makes it a different case from the empty reference in the list.
    ME::Object::DestroyImmediate(Ref<ME::Object>(gone.Get()), false);
    Ref<CameraRectSetter::GameObjectList> objects = SR::New<CameraRectSetter::GameObjectList>();
    // The usable camera comes last, so it receives the rectangle only if none of the three entries
    // before it ends the loop.
    for (const Ref<ME::GameObject>& object : {gone, plain, Ref<ME::GameObject>(), camera->get_gameObject()})
        objects->Add(object);

    CameraRectSetter::ApplyToGameObjects(objects, ME::RectCtor(0.1f, 0.0f, 0.8f, 1.0f));
    ExpectRect(camera->get_rect(), 0.1f, 0.0f, 0.8f, 1.0f);
    // Neither null call may crash. The half-size rectangle differs from the one applied before, so
    // the final check would notice if either call reached the camera.
    CameraRectSetter::ApplyToGameObjects(nullptr, ME::RectCtor(0.0f, 0.0f, 0.5f, 0.5f));
    CameraRectSetter::ApplyToCamera(nullptr, ME::RectCtor(0.0f, 0.0f, 0.5f, 0.5f));
    ExpectRect(camera->get_rect(), 0.1f, 0.0f, 0.8f, 1.0f);
}

} // namespace
