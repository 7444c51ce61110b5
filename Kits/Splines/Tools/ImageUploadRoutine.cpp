/*
 * Runs one image upload as a resumable state machine: the first MoveNext builds and posts the
 * form, the second reads the answer, and a successful plain upload adds one timed wait. Each true
 * return leaves in current the object to wait for, and state records where the next call resumes.
 * variantA selects both the form's fields and how the answer is handled.
 */
#include "Kits/Splines/Tools/ImageUploadRoutine.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/Network/WebForm.h"

#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

void Log(const std::string& text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(text)));
}

std::string Utf8(const Ref<System::String>& text)
{
    // A null string becomes empty, so in Answer a null error counts as no error.
    return text.IsNull() ? std::string() : text->ToUTF8();
}
} // namespace

ImageUploadRoutine::ImageUploadRoutine(Ref<ByteArray> bytes, Ref<System::String> address, Ref<System::String> name,
                                       bool formA)
    : imageBytes(bytes), fileName(name), url(address), variantA(formA)
{
}

void ImageUploadRoutine::Reset()
{
    SR::Raise<System::NotSupportedException>("The upload cannot be restarted.");
}

bool ImageUploadRoutine::MoveNext()
{
    switch (state)
    {
    case 0:
    {
        form = Ref<ME::WebForm>(SR::New<ME::WebForm>());
        if (variantA)
        {
            Log("Uploading screenshot " + Utf8(fileName));
            form->AddField(Text(kSourceField), Text(kSourceValueA));
            form->AddBinaryData(Text(kFileField), imageBytes, fileName, Text(kMimeType));
        }
        else
        {
            form->AddField(Text(kSourceField), Text(kSourceValue));
            form->AddField(Text(kImageField), Text(kImageField));
            form->AddBinaryData(Text(kImageField), imageBytes, fileName, Text(kMimeType));
        }
        Log("Posting screenshot to " + Utf8(url));
        request = Ref<ME::WWW>(SR::New<ME::WWW>(url, form));
        current = Ref<System::Object>(request);
        // Set before returning, so the next call goes to Answer rather than posting a second time.
        state = 1;
        return true;
    }
    case 1:
        return Answer();
    // Reached after the wait (state 2) and after Dispose (state -1). Further calls keep returning
    // false.
    default:
        current = nullptr;
        state = -1;
        return false;
    }
}

bool ImageUploadRoutine::Answer()
{
    const std::string error = Utf8(request->get_error());
    if (variantA)
    {
        Log("Upload answer: " + Utf8(request->get_text()));
        Log("Upload error: " + error);
    }
    else if (!error.empty())
    {
        Log("Screenshot upload failed");
        Log(error);
    }
    else if (request->get_uploadProgress() == 1.0f && request->get_isDone())
    {
        // Only the plain form with no error and a finished upload gets here. State 2 has no case
        // of its own, so the call after the wait ends the routine.
        current = Ref<System::Object>(SR::New<ME::WaitForSeconds>(kWaitAfterUpload));
        state = 2;
        return true;
    }
    // Variant A, a failed upload and an incomplete one all end here without a wait.
    current = nullptr;
    state = -1;
    return false;
}

} // namespace Kits::Splines
