#include "Game/Framework/Components/PluginEventRelay.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"

namespace Tarnwell
{
namespace
{
using Text = Ref<System::String>;

// The class library's white space for numbers: tab to carriage return, and the space.
bool IsNumberWhiteSpace(char16_t unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

Text BadNumberMessage(const Text& text)
{
    return System::String::Concat(Text(System::String::New(PluginEventRelay::kBadNumberText)),
                                  StringHelpers::Quote(text));
}
} // namespace

void PluginEventRelay::Awake()
{
    Instance = Ref<PluginEventRelay>(this);
    Ref<MirelEngine::GameObject> gameObject = get_gameObject();
    if (keepAcrossScenes)
        MirelEngine::Object::DontDestroyOnLoad(Ref<MirelEngine::Object>(gameObject.Get()));
    gameObject->set_name(System::String::New(kObjectName));
}

float PluginEventRelay::GetPreviewSide()
{
    if (useRelativeSize)
        return previewRelativeSize * static_cast<float>(MirelEngine::Screen::get_height());
    return previewSize;
}

MirelEngine::Vector2 PluginEventRelay::GetPreviewPosition()
{
    const float side = GetPreviewSide();
    const float width = static_cast<float>(MirelEngine::Screen::get_width());
    const float height = static_cast<float>(MirelEngine::Screen::get_height());
    const float ox = previewOffset.x;
    const float oy = previewOffset.y;
    switch (previewCorner)
    {
        case PreviewCorner::MaxXMinY: return {width - side + ox, oy};
        case PreviewCorner::MinXMaxY: return {ox, height - side + oy};
        case PreviewCorner::MaxXMaxY: return {width - side + ox, height - side + oy};
        case PreviewCorner::MinXMinY:
        case PreviewCorner::Absolute:
        default: return {ox, oy};
    }
}

void PluginEventRelay::RequestFollowUpWhenIdle()
{
    if (isBusy)
    {
        followUpPending = true;
        return;
    }
    FollowUpRequested.Raise();
}

void PluginEventRelay::OnRunStarted()
{
    isBusy = true;
    RunStarted.Raise();
}

void PluginEventRelay::OnRunEnded()
{
    isBusy = false;
    RunEnded.Raise();
    if (autoFollowUp || followUpPending)
    {
        followUpPending = false;
        FollowUpRequested.Raise();
    }
}

void PluginEventRelay::OnResult(Ref<System::String> text)
{
    isBusy = false;
    // Without a handler the text is not even parsed.
    if (!ResultReceived.HasSubscribers())
        return;
    int32_t value = 0;
    if (ParseEntryNumber(text, value))
        ResultReceived.Raise(value);
}

void PluginEventRelay::OnClosed(Ref<System::String> text)
{
    followUpPending = false;
    isBusy = false;
    if (!Closed.HasSubscribers())
        return;
    int32_t value = 0;
    if (ParseEntryNumber(text, value))
        Closed.Raise(value);
}

bool PluginEventRelay::TryParseInteger(Ref<System::String> text, int32_t& value)
{
    value = 0;
    if (text.IsNull())
        return false;
    const char16_t* units = text->GetChars();
    const int32_t length = text->GetLength();
    int32_t i = 0;
    while (i < length && IsNumberWhiteSpace(units[i]))
        ++i;
    bool negative = false;
    if (i < length && (units[i] == u'+' || units[i] == u'-'))
        negative = units[i++] == u'-';
    // Accumulated as a magnitude up to 2^31, the negative end of the range.
    constexpr int64_t kLimit = int64_t(1) << 31;
    int64_t magnitude = 0;
    const int32_t firstDigit = i;
    for (; i < length && units[i] >= u'0' && units[i] <= u'9'; ++i)
    {
        magnitude = magnitude * 10 + (units[i] - u'0');
        if (magnitude > kLimit)
            return false;
    }
    if (i == firstDigit)
        return false;
    while (i < length && IsNumberWhiteSpace(units[i]))
        ++i;
    if (i != length)
        return false;
    if (!negative && magnitude == kLimit)
        return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int32_t PluginEventRelay::ParseInteger(Ref<System::String> text)
{
    int32_t value = 0;
    if (!TryParseInteger(text, value))
        MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(BadNumberMessage(text).Get()));
    return value;
}

bool PluginEventRelay::ParseEntryNumber(Ref<System::String> text, int32_t& value)
{
    if (TryParseInteger(text, value))
        return true;
    MirelEngine::Debug::DebugLogWarningWithContext(Ref<System::Object>(BadNumberMessage(text).Get()),
                                                   Ref<MirelEngine::Object>(this));
    return false;
}
} // namespace Tarnwell
