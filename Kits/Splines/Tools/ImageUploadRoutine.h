#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/Network/WebForm.h"

#include <cstdint>

// The screenshot tool's upload coroutines: a multipart form with fixed text fields and the JPEG
// as a file part, posted with the engine's web request; the answer is only logged, never
// retried. ImageUploadRoutine waits 5 seconds after a complete upload; ImageUploadRoutineA logs
// the answer's text and error either way. Main thread, run by the engine's coroutine loop.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class ImageUploadRoutine : public System::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ImageUploadRoutine, System::Object, "Kits.Splines", "ImageUploadRoutine")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_IMPLEMENTS(System::IDisposable)
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static constexpr const char* kSourceField = "source";
    static constexpr const char* kSourceValue = "tiled-screenshot";
    static constexpr const char* kImageField = "image";
    static constexpr const char* kFileField = "file";
    static constexpr const char* kSourceValueA = "tiled-screenshot-a";
    static constexpr const char* kMimeType = "image/jpeg";
    static constexpr float kWaitAfterUpload = 5.0f;

    ImageUploadRoutine() = default;
    ImageUploadRoutine(Ref<ByteArray> bytes, Ref<System::String> address, Ref<System::String> name, bool formA);

    MIREL_FIELD(Ref<ByteArray>, imageBytes);
    MIREL_FIELD(Ref<System::String>, fileName);
    MIREL_FIELD(Ref<System::String>, url);
    MIREL_FIELD(Ref<MirelEngine::WebForm>, form);
    MIREL_FIELD(Ref<MirelEngine::WWW>, request);
    // 0 before the post, 1 waiting for the answer, 2 after the wait, -1 finished.
    MIREL_FIELD(int32_t, state) = 0;
    MIREL_FIELD(Ref<System::Object>, current);
    MIREL_FIELD(bool, variantA) = false;

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    // Not supported: raises NotSupportedException.
    void Reset() override;
    void Dispose() override { state = -1; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
    MIREL_METHOD(Dispose)

private:
    bool Answer();
};

} // namespace Kits::Splines
