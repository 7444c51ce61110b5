/*
 * Converts orientation codes to plane rotations and back, and applies them to views. One function
 * holds the rotation of each code, and the turn between two codes is composed from it. The reverse
 * direction reads the angle out of a matrix and looks up the resulting code in small tables.
 * Turning a view uses these pieces and also works out its new bounds.
 */
#include "Classes/UI/OrientationSupport.h"

#include "Classes/MirelAppController.h"
#include "Classes/ShellReport.h"

#include <cmath>
#include <cstdio>

using Mirel::Host::AffineTransform;

AffineTransform TransformForOrientation(int32_t orientation)
{
    switch (orientation)
    {
    case 2: return Mirel::Host::AffineTransformMakeRotation(static_cast<float>(M_PI));
    case 3: return Mirel::Host::AffineTransformMakeRotation(static_cast<float>(M_PI_2));
    case 4: return Mirel::Host::AffineTransformMakeRotation(static_cast<float>(-M_PI_2));
    default: return AffineTransform();
    }
}

AffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    // From 3 to 4 this undoes +90 degrees and then applies -90, which makes a half turn.
    return Mirel::Host::AffineTransformConcat(Mirel::Host::AffineTransformInvert(TransformForOrientation(from)),
                                              TransformForOrientation(to));
}

int32_t ClampOrientation(int32_t value)
{
    if (value < 0)
    {
        ShellReport(Mirel::Host::ReportSeverity::Error, "bad UIInterfaceOrientation %d: portrait is used\n", value);
        return 1;
    }
    return value > 4 ? 1 : value;
}

int32_t ControllerOrientation(const Mirel::Host::ViewController* controller)
{
    // A null controller counts as orientation 0, whose transform is the identity.
    const int32_t orientation = controller != nullptr ? controller->InterfaceOrientation() : 0;
    return orientation >= 5 ? 1 : orientation;
}

int32_t OrientationAfterTransform(int32_t orientation, const AffineTransform& transform)
{
    const float angle = std::atan2(transform.b, transform.a);
    // Rounding to whole degrees absorbs the float error of the sine and cosine, so the exact
    // comparisons below hold.
    const int rotDeg = static_cast<int>(std::lround(static_cast<double>(angle) * 57.29577951308232));
    if (rotDeg == 0)
        return orientation;
    SHELL_ASSERT(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180);
    // Indexed by orientation minus 1. From 3, a turn of +90 reads kQuarter[2] and gives 2.
    static const int32_t kQuarter[] = {3, 4, 2, 1};
    static const int32_t kBackQuarter[] = {4, 3, 1, 2};
    static const int32_t kHalf[] = {2, 1, 4, 3};
    // A half turn can come out of atan2 as 180 or -180, and both use kHalf.
    const int32_t* table = rotDeg == 90 ? kQuarter : rotDeg == -90 ? kBackQuarter : kHalf;
    if (orientation >= 1 && orientation <= 4)
        return table[orientation - 1];
    std::printf("rotation unhandled: %d\n", rotDeg);
    return orientation;
}

void OrientView(const Mirel::Host::ViewController* controller, Mirel::Host::View* view, int32_t orientation)
{
    if (view == nullptr)
        return;
    // From 8.0 the window's coordinates turn with the interface, so only the difference from the
    // controller's orientation is applied. Before that, the full rotation is.
    const AffineTransform target = g_SystemVersionFlags.atLeast8_0
                                       ? TransformBetweenOrientations(ControllerOrientation(controller), orientation)
                                       : TransformForOrientation(orientation);
    // The turn still missing from the view's present transform. Sizing by it, not by the target,
    // keeps the bounds unchanged when the view already has that orientation.
    const AffineTransform turn =
        Mirel::Host::AffineTransformConcat(Mirel::Host::AffineTransformInvert(view->transform), target);
    const float width = view->bounds.width;
    const float height = view->bounds.height;
    view->transform = target;
    // A quarter turn has a = d = 0 and b = 1, c = -1, so 320 x 568 becomes 568 x 320. The absolute
    // values remove the signs that a turn brings in.
    view->bounds = {std::fabs(width * turn.a + height * turn.c), std::fabs(width * turn.b + height * turn.d)};
}
