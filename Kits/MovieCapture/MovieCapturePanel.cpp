/*
 * Draws an immediate-mode window that edits one capture object while it is idle and shows its live
 * figures while it runs. Start caches the captions, the window delegate and the names reported by
 * the native library; Update polls the size and length of a running capture; OnGUI issues the
 * window, whose callback picks the view afresh on each pass by asking whether the capture is
 * running. The three chooser lists share one drawing routine and one selection routine, steered by
 * a descriptor of pointers into the panel and the capture. Choices are written straight into the
 * capture object, so there is no separate apply step.
 */
#include "Kits/MovieCapture/MovieCapturePanel.h"

#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Rect.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kits::MovieCapture
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::GUILayout;

namespace
{
// Matched by position with kDownScales, so both tables must be reordered together.
constexpr const char* kDownScaleCaptions[6] = {"Original", "Half", "Quarter", "Eighth", "Sixteenth", "Custom"};
// Matched by position with kFrameRates in the same way.
constexpr const char* kFrameRateCaptions[6] = {"15", "24", "25", "30", "50", "60"};
constexpr const char* kWindowTitle = "Movie Capture";
constexpr const char* kHeadingStyle = "box";

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// The parameter is a reference to an array of exactly six, so a caption table of another length
// does not compile. The option lookups and clamps rely on the same six.
Ref<MovieCapturePanel::TextArray> Captions(const char* const (&captions)[6])
{
    Ref<MovieCapturePanel::TextArray> array(MovieCapturePanel::TextArray::New(6));
    for (int32_t i = 0; i < 6; ++i)
        (*array)[i] = Text(captions[i]);
    return array;
}

// The whole number a text holds, clamped; false for a text that is no whole number.
bool ParseSize(const Ref<System::String>& text, int32_t& size)
{
    // On every failing path `size` stays untouched, so a caller may keep its old value.
    if (text.IsNull())
        return false;
    int32_t value = 0;
    // The view borrows the string's own UTF-16 units and must not outlive `text`.
    const std::u16string_view units(text->GetChars(), static_cast<size_t>(text->get_Length()));
    if (SR::ParseInt32Text(units, System::Globalization::NumberStyles::Integer, value) != SR::NumberParseStatus::Ok)
        return false;
    // Out-of-range numbers are accepted and pulled in: 9999 becomes 4096.
    size = std::clamp(value, 0, MovieCapturePanel::kMaxCustomSize);
    return true;
}

// A row of a caption, a flexible space and a value.
void ValueRow(const std::string& caption, const std::string& value)
{
    GUILayout::BeginRow();
    GUILayout::Label(Text(caption));
    GUILayout::Spring();
    GUILayout::Label(Text(value));
    GUILayout::EndRow();
}

// Null reads as an empty string, so names can be joined and compared without a test at each use.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// The suffix of the frame rate and of the sample rate.
constexpr const char* kRateSuffix = "hz";

// What one chooser list reads and writes: its names, the capture's index and name it sets, its
// configure call (none for sound inputs), its captions and scroll position.
struct ChooserList
{
    // Points at the panel's field rather than at an array. It is null just in the empty descriptor
    // for an unknown list, while the field it points at is null when the library reported no
    // entries.
    Ref<MovieCapturePanel::TextArray>* names = nullptr;
    // One flag per library entry with no slot for "none", so it is indexed by the capture's index
    // and not by the row: three codecs give four names and three flags.
    Ref<MovieCapturePanel::FlagArray>* configurable = nullptr;
    // Members of the capture, applied to it at the point of use, so the descriptor holds no
    // reference to the capture. An index of -1 means none.
    int32_t MovieCaptureBase::*index = nullptr;
    Ref<System::String> MovieCaptureBase::*name = nullptr;
    // Null together with `configurable`; DrawChooser tests the flags first and so never calls a
    // null function.
    void (*configure)(int32_t) = nullptr;
    const char* caption = "";
    const char* heading = "";
    // Refers to the panel's field, so the scroll position survives from one pass to the next.
    ME::Vector2* scroll = nullptr;
};

// Built anew on each call and holding raw pointers into the panel, so it must not be kept beyond
// it.
ChooserList Chooser(MovieCapturePanel& panel, int32_t list)
{
    if (list == MovieCapturePanel::kVideoCodecList)
        return {&panel.videoCodecNames,
                &panel.videoCodecConfigurable,
                &MovieCaptureBase::videoCodecIndex,
                &MovieCaptureBase::videoCodecName,
                &MovieCapturePlugin::ConfigureVideoCodec,
                "Video Codec: ",
                "Video Codecs",
                &panel.videoCodecScroll};
    // Sound inputs have neither flags nor a configure call, which keeps the Configure button off
    // this row.
    if (list == MovieCapturePanel::kAudioDeviceList)
        return {&panel.audioDeviceNames,
                nullptr,
                &MovieCaptureBase::audioDeviceIndex,
                &MovieCaptureBase::audioDeviceName,
                nullptr,
                "Audio Source: ",
                "Audio Sources",
                &panel.audioDeviceScroll};
    if (list == MovieCapturePanel::kAudioCodecList)
        return {&panel.audioCodecNames,
                &panel.audioCodecConfigurable,
                &MovieCaptureBase::audioCodecIndex,
                &MovieCaptureBase::audioCodecName,
                &MovieCapturePlugin::ConfigureAudioCodec,
                "Audio Codec: ",
                "Audio Codecs",
                &panel.audioCodecScroll};
    // An unknown list, kNoList included, gets null pointers throughout. ChooseListEntry tests for
    // that; DrawChooser does not and must be given one of the three known lists.
    return {};
}

// Looked up on each call from the current skin, so it follows the skin that OnGUI sets.
Ref<ME::GUIStyle> HeadingStyle()
{
    return ME::GUI::get_skin()->GetStyle(Text(kHeadingStyle));
}
} // namespace

// A value of 8 gives option 3. A value not offered, such as 3, gives option 0, and the next
// settings pass then writes 1 into the capture through ApplySelections.
int32_t MovieCapturePanel::DownScaleOption(int32_t downScale)
{
    for (int32_t i = 0; i < 6; ++i)
        if (kDownScales[i] == downScale)
            return i;
    return 0;
}

int32_t MovieCapturePanel::FrameRateOption(int32_t frameRate)
{
    // Starts at 1 because option 0 is also the fallback: 15 and an unlisted 29 both end there,
    // while 60 gives 5.
    for (int32_t i = 1; i < 6; ++i)
        if (kFrameRates[i] == frameRate)
            return i;
    return 0;
}

// Only a shortfall counts; a rate above the target is green. For a target of 30, 28.5 is green, 25
// is yellow, and 20 is red because a difference of exactly -10 fails the second test.
ME::Color MovieCapturePanel::RateColour(float fps, int32_t frameRate)
{
    const float difference = fps - static_cast<float>(frameRate);
    if (difference > -2.0f)
        return ME::ColorGreen();
    if (difference > -10.0f)
        return ME::ColorYellow();
    return ME::ColorRed();
}

void MovieCapturePanel::Start()
{
    // The labels and the delegate are made before the capture test, so a panel without a capture
    // still opens its window, with an empty settings column.
    downScaleLabels = Captions(kDownScaleCaptions);
    frameRateLabels = Captions(kFrameRateCaptions);
    windowFunction =
        Ref<ME::WindowFunction>(ME::WindowFunction::Bind<&MovieCapturePanel::DrawWindow>(Ref<MovieCapturePanel>(this)));
    if (capture.IsNull())
        return;
    // The selections must begin at the capture's own values, because each settings pass writes
    // them back; left at 0 they would replace its configured size and rate.
    downScaleSelection = DownScaleOption(capture->downScale);
    frameRateSelection = FrameRateOption(capture->frameRate);

    // Entry 0 of each list stands for none; the library's names follow in index order.
    const int32_t videoCount = MovieCapturePlugin::GetNumAVIVideoCodecs();
    // With nothing reported the arrays stay null, and DrawChooser then shows the current name
    // without a list or a Configure button.
    if (videoCount > 0)
    {
        videoCodecNames = Ref<TextArray>(TextArray::New(videoCount + 1));
        videoCodecConfigurable = Ref<FlagArray>(FlagArray::New(videoCount));
        (*videoCodecNames)[0] = Text(MovieCaptureBase::kUncompressedLabel);
        for (int32_t i = 0; i < videoCount; ++i)
        {
            Ref<System::String> name;
            MovieCapturePlugin::GetAVIVideoCodecName(i, name);
            (*videoCodecNames)[i + 1] = name;
            (*videoCodecConfigurable)[i] = MovieCapturePlugin::IsConfigureVideoCodecSupported(i);
        }
    }
    const int32_t deviceCount = MovieCapturePlugin::GetNumAVIAudioInputDevices();
    if (deviceCount > 0)
    {
        audioDeviceNames = Ref<TextArray>(TextArray::New(deviceCount + 1));
        (*audioDeviceNames)[0] = Text(MovieCaptureBase::kNoDeviceLabel);
        for (int32_t i = 0; i < deviceCount; ++i)
        {
            Ref<System::String> name;
            MovieCapturePlugin::GetAVIAudioInputDeviceName(i, name);
            (*audioDeviceNames)[i + 1] = name;
        }
    }
    const int32_t audioCount = MovieCapturePlugin::GetNumAVIAudioCodecs();
    if (audioCount > 0)
    {
        audioCodecNames = Ref<TextArray>(TextArray::New(audioCount + 1));
        audioCodecConfigurable = Ref<FlagArray>(FlagArray::New(audioCount));
        (*audioCodecNames)[0] = Text(MovieCaptureBase::kUncompressedLabel);
        for (int32_t i = 0; i < audioCount; ++i)
        {
            Ref<System::String> name;
            MovieCapturePlugin::GetAVIAudioCodecName(i, name);
            (*audioCodecNames)[i + 1] = name;
            (*audioCodecConfigurable)[i] = MovieCapturePlugin::IsConfigureAudioCodecSupported(i);
        }
    }
    capture->SelectVideoCodec(false);
    capture->SelectAudioCodec(false);
    capture->SelectAudioDevice(false);
}

void MovieCapturePanel::Update()
{
    if (capture.IsNull())
        return;
    // The start button hides the window, and this poll brings it back once the capture is no
    // longer running, however it ended. It also means that with this option on, clearing `visible`
    // while idle lasts only until the next Update.
    if (hideWhileCapturing && !visible && !capture->get_IsCapturing())
        visible = true;
    // The modifier has to be held while the stop key goes down in this frame. Since the test is
    // here and not in the drawing code, it works while the window is hidden.
    if (ME::Input::GetKey(kStopModifierKey) && ME::Input::GetKeyDown(kStopKey) && capture->get_IsCapturing())
        capture->StopCapture();
    // Asked again because the stop above may just have ended the capture; the last polled figures
    // are then left as they are.
    if (capture->get_IsCapturing())
    {
        fileSize = capture->GetCaptureFileSize();
        const uint32_t seconds = capture->get_TotalEncodedSeconds();
        // A total of 125 seconds is split into 2 and 5.
        lengthMinutes = static_cast<int32_t>(seconds / 60);
        lengthSeconds = static_cast<int32_t>(seconds % 60);
    }
}

void MovieCapturePanel::OnGUI()
{
    ME::GUI::set_skin(skin);
    ME::GUI::set_depth(-10);
    // The delegate is null until Start has run.
    if (visible && !windowFunction.IsNull())
        GUILayout::Window(kWindowId, ME::RectCtor(0, 0, 450, 256), windowFunction, Text(kWindowTitle));
}

void MovieCapturePanel::ApplySelections()
{
    if (capture.IsNull())
        return;
    // The clamp keeps an out-of-range selection from reading past the six-entry table.
    capture->downScale = kDownScales[std::clamp(downScaleSelection, 0, 5)];
    capture->frameRate = kFrameRates[std::clamp(frameRateSelection, 0, 5)];
}

// Runs on every settings pass while the custom fields are shown, not just on an edit. Text that
// does not parse is dropped, and the next pass fills the field from the stored size again.
void MovieCapturePanel::SetCustomWidthText(Ref<System::String> text)
{
    int32_t size = 0;
    if (!capture.IsNull() && ParseSize(text, size))
        capture->customSize.x = static_cast<float>(size);
}

void MovieCapturePanel::SetCustomHeightText(Ref<System::String> text)
{
    int32_t size = 0;
    if (!capture.IsNull() && ParseSize(text, size))
        capture->customSize.y = static_cast<float>(size);
}

// With list 1 open, toggling 1 closes it, while toggling 2 replaces it in one step; a single field
// therefore guarantees that at most one list is open.
void MovieCapturePanel::ToggleList(int32_t list)
{
    openList = openList == list ? kNoList : list;
}

void MovieCapturePanel::ChooseListEntry(int32_t list, int32_t entry)
{
    const ChooserList chooser = Chooser(*this, list);
    // The order matters: the pointer is tested before the array it leads to, and the array before
    // its length.
    if (capture.IsNull() || chooser.names == nullptr || chooser.names->IsNull() || entry < 0 ||
        entry >= (*chooser.names)->GetLength())
        return;
    // Entry 0 holds the none label itself.
    capture.Get()->*chooser.index = entry - 1;
    // Row 3 stores index 2 above, but its name comes from slot 3, since the names are shifted by
    // the none entry.
    capture.Get()->*chooser.name = (**chooser.names)[entry];
    openList = kNoList;
}

std::vector<std::pair<std::string, std::string>> MovieCapturePanel::AudioStatusRows()
{
    std::vector<std::pair<std::string, std::string>> rows;
    // An empty result also makes DrawStatus leave out the Audio heading.
    if (capture.IsNull() || capture->noAudio || !capture->isRealTime)
        return rows;
    rows.emplace_back("Source", Utf8(capture->audioDeviceName));
    rows.emplace_back("Codec", Utf8(capture->audioCodecName));
    // The game's own sound is recognised by the label text, not by the index, so the name must
    // come from the same constant that Start puts in slot 0.
    if (Utf8(capture->audioDeviceName) == MovieCaptureBase::kNoDeviceLabel)
    {
        rows.emplace_back("Sample Rate", std::to_string(capture->listenerSampleRate) + kRateSuffix);
        rows.emplace_back("Channels", std::to_string(capture->listenerChannels));
    }
    return rows;
}

// Needs a capture; DrawSettings calls it inside its null test.
void MovieCapturePanel::DrawChooser(int32_t list)
{
    const ChooserList chooser = Chooser(*this, list);
    // Taken before the button is handled, so a click changes the list from the next pass on and
    // the rest of this pass matches the caption already drawn.
    const bool open = openList == list;
    GUILayout::BeginRow();
    if (GUILayout::Button(Text(open ? "-" : "+"), GUILayout::MakeOptions({GUILayout::WidthOption(24)})))
        ToggleList(list);
    const int32_t index = capture.Get()->*chooser.index;
    GUILayout::Label(Text(std::string(chooser.caption) + Utf8(capture.Get()->*chooser.name)));
    // Index -1 (none) and an index beyond the flags both skip the button before the flag is read.
    if (chooser.configurable != nullptr && !chooser.configurable->IsNull() && index >= 0 &&
        index < (*chooser.configurable)->GetLength() && (**chooser.configurable)[index])
    {
        GUILayout::Gap(16);
        if (GUILayout::Button(Text("Configure")))
            chooser.configure(index);
    }
    GUILayout::EndRow();
    // The row is closed before this return, which keeps the begin and end calls paired.
    if (!open || chooser.names->IsNull())
        return;
    GUILayout::Label(Text(chooser.heading));
    *chooser.scroll =
        GUILayout::BeginScrollPane(*chooser.scroll, GUILayout::MakeOptions({GUILayout::HeightOption(100)}));
    // No row is passed in as selected, so a result of 0 or more means a click in this pass.
    const int32_t chosen = GUILayout::ChoiceGrid(-1, *chooser.names, 1);
    GUILayout::EndScrollPane();
    if (chosen >= 0)
        ChooseListEntry(list, chosen);
    GUILayout::Gap(16);
}

void MovieCapturePanel::DrawWindow(int32_t id)
{
    // The delegate's signature supplies the id; the panel opens a single window and has no use for
    // it.
    static_cast<void>(id);
    // DrawStatus uses the capture without a null test and relies on this one.
    if (!capture.IsNull() && capture->get_IsCapturing())
        DrawStatus();
    else
        DrawSettings();
}

void MovieCapturePanel::DrawSettings()
{
    GUILayout::BeginColumn();
    if (!capture.IsNull() && !downScaleLabels.IsNull())
    {
        GUILayout::Label(Text("Down Scale"));
        downScaleSelection = GUILayout::ChoiceGrid(downScaleSelection, downScaleLabels, 6);
        GUILayout::BeginRow(GUILayout::MakeOptions({GUILayout::WidthOption(256)}));
        // Reads the value stored by the previous pass, since ApplySelections runs further down:
        // the size fields appear one pass after Custom is picked.
        if (capture->downScale == MovieCaptureBase::kCustomDownScale)
        {
            // The size is held as a float but shown as a whole number, and four characters are
            // enough for the 4096 limit.
            SetCustomWidthText(
                GUILayout::TextField(Text(std::to_string(static_cast<int32_t>(capture->customSize.x))), 4));
            GUILayout::Label(Text("x"), GUILayout::MakeOptions({GUILayout::WidthOption(20)}));
            SetCustomHeightText(
                GUILayout::TextField(Text(std::to_string(static_cast<int32_t>(capture->customSize.y))), 4));
        }
        GUILayout::EndRow();
        GUILayout::BeginRow();
        GUILayout::Label(Text("Frame Rate"));
        frameRateSelection = GUILayout::ChoiceGrid(frameRateSelection, frameRateLabels, 6);
        GUILayout::EndRow();
        ApplySelections();
        GUILayout::Gap(16);
        capture->isRealTime = GUILayout::Toggle(capture->isRealTime, Text("Real Time"));
        GUILayout::Gap(16);
        DrawChooser(kVideoCodecList);
        // The capture stores the opposite of what the box shows, so the value is inverted on the
        // way in and again on the way out.
        capture->noAudio = !GUILayout::Toggle(!capture->noAudio, Text("Record Sound"));
        // The sound input and codec only matter with sound on.
        ME::GUI::set_enabled(!capture->noAudio);
        DrawChooser(kAudioDeviceList);
        DrawChooser(kAudioCodecList);
        // The enabled state is shared by all later controls; without this reset, the file name
        // fields and the start button would be disabled whenever sound is off.
        ME::GUI::set_enabled(true);
        GUILayout::Gap(16);
        GUILayout::BeginRow();
        GUILayout::Label(Text("Filename"));
        capture->filenamePrefix = GUILayout::TextField(capture->filenamePrefix, 64);
        capture->filenameExtension = GUILayout::TextField(capture->filenameExtension, 8);
        GUILayout::EndRow();
        GUILayout::Gap(16);
        GUILayout::Gap(16);
        DrawCaptureButtons();
        Ref<System::String> last = capture->get_LastFilePath();
        if (!last.IsNull() && last->get_Length() > 0)
        {
            const std::string path = last->ToUTF8();
            // A path "out/clip.avi" is shown as 'clip.avi'; one without a slash is shown whole.
            const size_t slash = path.rfind('/');
            GUILayout::Label(
                Text("Last file written: '" + (slash == std::string::npos ? path : path.substr(slash + 1)) + "'"));
        }
    }
    GUILayout::EndColumn();
}

void MovieCapturePanel::DrawStatus()
{
    GUILayout::Gap(8);
    GUILayout::Label(Text("Output"), HeadingStyle());
    GUILayout::BeginColumn(HeadingStyle());
    Ref<System::String> last = capture->get_LastFilePath();
    ValueRow("Filename", last.IsNull() ? std::string() : last->ToUTF8());
    GUILayout::Gap(8);
    GUILayout::Label(Text("Video"));
    ValueRow("Dimensions", std::to_string(capture->GetRecordingWidth()) + "x" +
                               std::to_string(capture->GetRecordingHeight()) + " @ " +
                               std::to_string(capture->frameRate) + kRateSuffix);
    ValueRow("Codec", capture->videoCodecName.IsNull() ? std::string() : capture->videoCodecName->ToUTF8());
    const std::vector<std::pair<std::string, std::string>> audio = AudioStatusRows();
    if (!audio.empty())
    {
        GUILayout::Label(Text("Audio"));
        for (const auto& [caption, value] : audio)
            ValueRow(caption, value);
    }
    GUILayout::EndColumn();
    GUILayout::Gap(8);
    GUILayout::Label(Text("Stats"), HeadingStyle());
    GUILayout::BeginColumn(HeadingStyle());
    DrawRateLine();
    // Integer division by 1024 * 1024 rounds down: 5767168 bytes, which is 5.5 MB, reads "5MB".
    ValueRow("File Size", std::to_string(fileSize / 1048576) + "MB");
    char length[32];
    // Minutes 2 and seconds 5 give "02:05s".
    std::snprintf(length, sizeof length, "%02d:%02ds", lengthMinutes, lengthSeconds);
    ValueRow("Video Length", length);
    ValueRow("Encoded Frames", std::to_string(capture->get_NumEncodedFrames()));
    GUILayout::Label(Text("Dropped Frames"));
    ValueRow("In Game", std::to_string(capture->get_NumDroppedFrames()));
    ValueRow("In Encoder", std::to_string(capture->get_NumDroppedEncoderFrames()));
    GUILayout::EndColumn();
    DrawCaptureButtons();
}

// Shared by both views, and both call it only with a capture present.
void MovieCapturePanel::DrawCaptureButtons()
{
    GUILayout::BeginRow();
    if (capture->get_IsCapturing())
    {
        // Only the chosen branch of the conditional runs, so one button is drawn per pass,
        // captioned by the current pause state.
        if (capture->get_IsPaused() ? GUILayout::Button(Text("Resume Capture"))
                                    : GUILayout::Button(Text("Pause Capture")))
        {
            if (capture->get_IsPaused())
                capture->ResumeCapture();
            else
                capture->PauseCapture();
        }
        if (GUILayout::Button(Text("Stop Capture")))
            capture->StopCapture();
    }
    else if (GUILayout::Button(Text("Start Capture")))
    {
        // Clears the previous capture's figures, which the status view would otherwise show until
        // Update polls the new one.
        fileSize = 0;
        lengthMinutes = 0;
        lengthSeconds = 0;
        // Hidden before the capture is started; if it does not get going, Update finds it idle and
        // shows the window again.
        if (hideWhileCapturing)
            visible = false;
        capture->StartCapture();
    }
    GUILayout::EndRow();
}

void MovieCapturePanel::DrawRateLine()
{
    // At 30 frames per second the rate is shown once the count reaches 60.
    if (capture->totalFrames < 2 * capture->frameRate)
    {
        ValueRow("Capture Rate", "Measuring...");
        return;
    }
    // The colour is shared GUI state, so it is saved and put back; otherwise the rows below would
    // take the tint too.
    const ME::Color previous = ME::GUI::get_color();
    ME::GUI::set_color(RateColour(capture->fps, capture->frameRate));
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f fps", static_cast<double>(capture->fps));
    ValueRow("Capture Rate", rate);
    ME::GUI::set_color(previous);
}

} // namespace Kits::MovieCapture
