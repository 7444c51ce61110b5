#pragma once

#include "Kits/MovieCapture/MovieCaptureBase.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// The capture source for a camera: it adds nothing to the base, so starting it prepares a
// recorder from the base's settings alone, without an output size or a file path. Main thread.
namespace Kits::MovieCapture
{

class MovieCaptureFromCamera : public MovieCaptureBase
{
    MIREL_CLASS(MovieCaptureFromCamera, MovieCaptureBase, "Kits.MovieCapture", "MovieCaptureFromCamera")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Movie Capture/From Camera (requires camera)">)

    // Stored with the component; nothing reads it.
    MIREL_FIELD(bool, useCameraTarget) = true;
};

} // namespace Kits::MovieCapture
