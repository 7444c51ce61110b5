/*
 * Keeps the state of an editable text field and turns keys, mouse points and clipboard calls into
 * changes of it. The text lives in content; caretIndex and anchorIndex bound the selection, which
 * is empty when they are equal. ProcessKeyEvent looks a key up in a shared table and hands its
 * number to RunOperation, which moves the indexes or edits the text. The index setters clamp to
 * the current text, so an edit stores the text first and the indexes after. A caret move sets
 * revealCaret, which the next RefreshScroll uses to bring the caret into view; DrawWithCaret then
 * draws with that scroll.
 */
#include "ScriptAPI/IMGUI/GUITextEditor.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Input/Input.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>

namespace MirelEngine
{
namespace
{
constexpr int32_t kRepaintEvent = 7;
constexpr int32_t kLayoutEvent = 8;
// Modifier bit that ProcessKeyEvent hides while it looks up a key.
constexpr int32_t kCapsLock = 0x20;

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The apostrophe counts as part of a word, so "don't" is one run and not three. The rest follows
// iswalnum, which depends on the C locale in force.
bool IsWordCharacter(char16_t c)
{
    return c == u'\'' || std::iswalnum(wint_t(c)) != 0;
}

// 3 white space, 0 word characters, 1 anything else.
int32_t ClassOf(char16_t c)
{
    if (IsWhiteSpace(c))
        return 3;
    return IsWordCharacter(c) ? 0 : 1;
}

std::u16string UnitsOf(const Ref<System::String>& text)
{
    // Null text reads as empty, so callers need no check of their own.
    if (text.IsNull())
        return std::u16string();
    return std::u16string(text->GetChars(), size_t(text->GetLength()));
}

Ref<System::String> StringOf(const std::u16string& units)
{
    return Ref<System::String>(System::String::NewUTF16(units.data(), int32_t(units.size())));
}

int32_t Length(const std::u16string& text)
{
    return int32_t(text.size());
}

// The last line feed at or before index, or -1.
int32_t LastLineFeedAtOrBefore(const std::u16string& text, int32_t index)
{
    // The clamp admits an index past the end, and a negative one skips the loop. Callers may thus
    // pass caret - 1 with the caret at 0: the answer -1, plus one, is 0, the start of the first
    // line.
    for (int32_t i = std::min(index, Length(text) - 1); i >= 0; --i)
    {
        if (text[size_t(i)] == u'\n')
            return i;
    }
    return -1;
}

// The first line feed at or after index, or -1.
int32_t FirstLineFeedAtOrAfter(const std::u16string& text, int32_t index)
{
    // An index at or past the end gives -1, which callers turn into the text length.
    for (int32_t i = std::max(index, 0); i < Length(text); ++i)
    {
        if (text[size_t(i)] == u'\n')
            return i;
    }
    return -1;
}

Ref<Event> CurrentEvent()
{
    return Event::get_current();
}
} // namespace

GUITextEditor::GUITextEditor()
{
    // The measuring methods use style and content without a null check, so both get a value here.
    style = GUIStyle::get_none();
    content = Mirel::ScriptRuntime::New<GUIContent>();
}

std::u16string GUITextEditor::Text()
{
    return UnitsOf(content->get_text());
}

void GUITextEditor::SetTextUnits(const std::u16string& text)
{
    content->set_text(StringOf(text));
}

// Null is stored as an empty string. Both indexes are then passed through their setters again,
// since a shorter text may have left them past its end: with caret 8, a new text of 5 units pulls
// it back to 5.
void GUITextEditor::set_text(Ref<System::String> value)
{
    content->set_text(value.IsNull() ? Ref<System::String>(System::String::New("")) : value);
    set_caretIndex(caretIndex);
    set_anchorIndex(anchorIndex);
}

void GUITextEditor::set_fieldRect(Rect value)
{
    // An unchanged rectangle skips the measuring that RefreshScroll does.
    if (RectEquals(value, fieldRect))
        return;
    fieldRect = value;
    RefreshScroll();
}

void GUITextEditor::set_caretIndex(int32_t value)
{
    // The valid range is 0 to the length inclusive; the length itself is the place after the last
    // character. Callers rely on this clamp and pass values such as caretIndex - 1 at 0.
    const int32_t clamped = std::clamp(value, 0, Length(Text()));
    // Only a real move asks for the caret to be revealed; setting the same index leaves the scroll
    // alone.
    if (clamped != caretIndex)
    {
        caretIndex = clamped;
        revealCaret = true;
    }
}

void GUITextEditor::set_anchorIndex(int32_t value)
{
    anchorIndex = std::clamp(value, 0, Length(Text()));
}

void GUITextEditor::SetBoth(int32_t index)
{
    // The anchor copies the caret after clamping, so the two end up equal even for an index out of
    // range.
    set_caretIndex(index);
    set_anchorIndex(caretIndex);
}

void GUITextEditor::GainFocus()
{
    // A multiline field starts with a bare caret at 0, a single-line one with its whole text
    // selected. Either way the earlier caret and selection are lost.
    if (multiline)
    {
        SetBoth(0);
    }
    else
    {
        set_caretIndex(0);
        set_anchorIndex(Length(Text()));
    }
    focused = true;
}

void GUITextEditor::LoseFocus()
{
    focused = false;
    scroll = Vector2{0.0f, 0.0f};
}

// Brings the focused flag in line with the control that holds the keyboard. GainFocus resets the
// indexes, so a caller that goes on to use them must expect them to have changed.
void GUITextEditor::SyncFocus()
{
    const int32_t keyboard = GUIUtility::get_keyboardControl();
    if (focused && keyboard != ownerControlId)
        LoseFocus();
    else if (!focused && keyboard == ownerControlId)
        GainFocus();
}

void GUITextEditor::StoreBackup()
{
    // The string itself is kept without copying its units; edits made through SetTextUnits put a
    // new string into content and leave this one as it was.
    backupText = content->get_text();
    backupCaretIndex = caretIndex;
    backupAnchorIndex = anchorIndex;
}

// Deletes the units between the two indexes, whichever comes first, and returns false when there
// are none. With "hello", caret 4 and anchor 1, units 1 to 3 go, "ho" stays and both indexes
// become 1.
bool GUITextEditor::RemoveSelection()
{
    if (caretIndex == anchorIndex)
        return false;
    std::u16string text = Text();
    const int32_t low = std::min(caretIndex, anchorIndex);
    const int32_t high = std::max(caretIndex, anchorIndex);
    text.erase(size_t(low), size_t(high - low));
    SetTextUnits(text);
    set_caretIndex(low);
    set_anchorIndex(low);
    extraCaretIndex = -1;
    return true;
}

void GUITextEditor::ReplaceSelectedText(Ref<System::String> replacement)
{
    // Afterwards caret and anchor are equal, at the start of the old selection or at the untouched
    // caret, so caretIndex is the insertion point. With "abcd", caret 1, anchor 3 and "XY", the
    // text becomes "aXYd" and both indexes 3.
    RemoveSelection();
    std::u16string text = Text();
    const std::u16string inserted = UnitsOf(replacement);
    text.insert(size_t(caretIndex), inserted);
    SetTextUnits(text);
    SetBoth(caretIndex + Length(inserted));
    extraCaretIndex = -1;
}

void GUITextEditor::InsertCharacter(char16_t c)
{
    ReplaceSelectedText(StringOf(std::u16string(1, c)));
}

bool GUITextEditor::Paste()
{
    std::u16string pasted = UnitsOf(GUIUtility::get_systemCopyBuffer());
    // An empty clipboard leaves a selection in place instead of deleting it.
    if (pasted.empty())
        return false;
    if (!multiline)
    {
        // A pair becomes one space, then every line break left becomes a space too.
        const std::u16string pair = kLineBreakPair;
        // Pairs go before single breaks; the other way round, a pair would turn into two spaces.
        // The search resumes one past the match because the replacement is one unit long.
        for (size_t at = pasted.find(pair); at != std::u16string::npos; at = pasted.find(pair, at + 1))
            pasted.replace(at, pair.size(), u" ");
        for (char16_t& c : pasted)
        {
            if (c == u'\n' || c == u'\r')
                c = u' ';
        }
    }
    ReplaceSelectedText(StringOf(pasted));
    return true;
}

void GUITextEditor::Copy()
{
    // With nothing selected, or in a password field, the clipboard keeps what it had.
    if (caretIndex == anchorIndex || isPassword)
        return;
    const std::u16string text = Text();
    const int32_t low = std::min(caretIndex, anchorIndex);
    const int32_t high = std::max(caretIndex, anchorIndex);
    GUIUtility::set_systemCopyBuffer(StringOf(text.substr(size_t(low), size_t(high - low))));
}

bool GUITextEditor::Cut()
{
    // Copy refuses a password, so going on would delete the selection with no copy of it. Without
    // a selection, Copy does nothing and RemoveSelection returns false.
    if (isPassword)
        return false;
    Copy();
    return RemoveSelection();
}

// Measures with fieldRect, the same rectangle IndexAtPixel uses, so a pixel taken here can be
// shifted and turned back into an index.
void GUITextEditor::UpdatePixelPositions()
{
    caretPixel = style->GetCursorPixelPosition(fieldRect, content, caretIndex);
    anchorPixel = style->GetCursorPixelPosition(fieldRect, content, anchorIndex);
}

int32_t GUITextEditor::IndexAtPixel(Vector2 point)
{
    return style->GetCursorStringIndex(fieldRect, content, point);
}

// Goes by the line as laid out, which word wrapping can make shorter than the stretch between two
// line feeds: the index becomes a pixel, and the point at x 0 on the same height becomes an index
// again.
int32_t GUITextEditor::LineStartOfDisplayedLine(int32_t index)
{
    const Vector2 at =
        style->GetCursorPixelPosition(RectCtor(0.0f, 0.0f, fieldRect.m_Width, fieldRect.m_Height), content, index);
    return style->GetCursorStringIndex(RectCtor(0.0f, 0.0f, fieldRect.m_Width, fieldRect.m_Height), content,
                                       Vector2{0.0f, at.y});
}

int32_t GUITextEditor::LineEndOfDisplayedLine(int32_t index)
{
    const Rect local = RectCtor(0.0f, 0.0f, fieldRect.m_Width, fieldRect.m_Height);
    const Vector2 at = style->GetCursorPixelPosition(local, content, index);
    // The point is moved 5000 units right to land beyond the end of the line, and the hit test
    // then gives the last index on it.
    return style->GetCursorStringIndex(local, content, Vector2{at.x + 5000.0f, at.y});
}

int32_t GUITextEditor::NextRunStart(int32_t p)
{
    const std::u16string text = Text();
    const int32_t length = Length(text);
    if (p >= length)
        return length;
    const char16_t c = text[size_t(p)];
    // A tab or line feed is a stop of its own, so the caret moves just past it.
    if (c == u'\t' || c == u'\n')
        return p + 1;
    if (IsWhiteSpace(c))
        return p;
    const int32_t cls = ClassOf(c);
    int32_t i = p;
    // Passes the run of one class, then the white space behind it if that begins with a space. In
    // "foo bar", 0 goes to 4; in "foo\nbar", 0 stops at 3, before the line feed.
    while (i < length && ClassOf(text[size_t(i)]) == cls)
        ++i;
    if (i < length && text[size_t(i)] == u' ')
    {
        while (i < length && IsWhiteSpace(text[size_t(i)]))
            ++i;
    }
    return i;
}

int32_t GUITextEditor::PreviousRunStart(int32_t p)
{
    if (p <= 0)
        return 0;
    const std::u16string text = Text();
    int32_t i = std::min(p, Length(text)) - 1;
    // Spaces before p belong to the move, so in "foo bar" index 4 goes to 0. A tab or line feed
    // met after them ends the move on itself.
    while (i > 0 && text[size_t(i)] == u' ')
        --i;
    if (IsWhiteSpace(text[size_t(i)]))
        return i;
    const int32_t cls = ClassOf(text[size_t(i)]);
    while (i > 0 && ClassOf(text[size_t(i - 1)]) == cls)
        --i;
    return i;
}

// Finds the edge of the run that contains unit p: going forward, the index just after the run,
// going back, the index of its first unit. In "foo bar", p 5 gives 7 or 4.
int32_t GUITextEditor::ClassRunEnd(int32_t p, bool forward)
{
    const std::u16string text = Text();
    const int32_t length = Length(text);
    if (length == 0)
        return 0;
    // Callers pass values such as index - 1 or the length, so p is brought onto an existing unit;
    // the empty text was answered above because it has none.
    p = std::clamp(p, 0, length - 1);
    const int32_t cls = ClassOf(text[size_t(p)]);
    if (forward)
    {
        int32_t i = p;
        while (i < length && ClassOf(text[size_t(i)]) == cls)
            ++i;
        return i;
    }
    int32_t i = p;
    while (i >= 0 && ClassOf(text[size_t(i)]) == cls)
        --i;
    return std::max(i + 1, 0);
}

// Skips what is not part of a word, then the word itself, so punctuation and spaces are no stops.
// In "foo, bar", 5 goes to 0. Line feeds are skipped as well. p must lie within the text.
int32_t GUITextEditor::WordLeftFrom(int32_t p)
{
    const std::u16string text = Text();
    int32_t i = p;
    while (i > 0 && !IsWordCharacter(text[size_t(i - 1)]))
        --i;
    while (i > 0 && IsWordCharacter(text[size_t(i - 1)]))
        --i;
    return i;
}

// The mirror of WordLeftFrom: it stops at the end of the next word, not at the start of one. In
// "foo, bar", 3 goes to 8.
int32_t GUITextEditor::WordRightFrom(int32_t p)
{
    const std::u16string text = Text();
    const int32_t length = Length(text);
    int32_t i = p;
    while (i < length && !IsWordCharacter(text[size_t(i)]))
        ++i;
    while (i < length && IsWordCharacter(text[size_t(i)]))
        ++i;
    return i;
}

int32_t GUITextEditor::ParagraphForwardFrom(int32_t p)
{
    const std::u16string text = Text();
    const int32_t length = Length(text);
    if (p >= length)
        return length;
    // Starts at p + 1 so that a caret already on a line feed moves on to the next one. The answer
    // is the index of the line feed, not the one after it.
    const int32_t next = FirstLineFeedAtOrAfter(text, p + 1);
    return next < 0 ? length : next;
}

int32_t GUITextEditor::ParagraphBackwardFrom(int32_t p)
{
    if (p <= 1)
        return 0;
    // Starts at p - 2 to pass over the line feed right before p; otherwise a caret at a line start
    // would stay there. In "ab\ncd", 5 goes to 3 and 3 goes to 0.
    return LastLineFeedAtOrBefore(Text(), p - 2) + 1;
}

bool GUITextEditor::DeleteRange(int32_t from, int32_t to)
{
    // Besides answering an empty range, this keeps a negative length from turning into a huge
    // size_t in the erase.
    if (to <= from)
        return false;
    std::u16string text = Text();
    text.erase(size_t(from), size_t(to - from));
    SetTextUnits(text);
    SetBoth(from);
    return true;
}

// Runs one operation by the number that BuildBindings gives its key. The result is true when an
// edit was made and false for moves, selections, copying and edits that had nothing to do.
bool GUITextEditor::RunOperation(int32_t operation)
{
    // Set even if the caret ends up where it was, so a key press brings a caret scrolled out of
    // view back.
    revealCaret = true;
    // Taken before the operation; the cases that edit return straight after the edit, so it
    // doesn't go stale in use.
    const std::u16string text = Text();
    const int32_t length = Length(text);
    const int32_t low = std::min(caretIndex, anchorIndex);
    const int32_t high = std::max(caretIndex, anchorIndex);
    const bool selection = caretIndex != anchorIndex;
    switch (operation)
    {
    case 0:
        // With a selection, the key just collapses it to its start; the caret moves one unit only
        // when nothing is selected.
        if (selection)
            SetBoth(low);
        else
            SetBoth(caretIndex - 1);
        extraCaretIndex = -1;
        return false;
    case 1:
        if (selection)
        {
            SetBoth(high);
        }
        else
        {
            set_caretIndex(caretIndex + 1);
            // If this call gains focus it resets both indexes; setting the anchor from the caret
            // afterwards still leaves no selection.
            SyncFocus();
            set_anchorIndex(caretIndex);
        }
        extraCaretIndex = -1;
        return false;
    case 2:
    {
        // Moving up starts from the end of the selection, moving down from its start.
        SetBoth(high);
        UpdatePixelPositions();
        Vector2 pixel = caretPixel;
        // One unit above the top of the caret lies in the line above, so the hit test picks the
        // nearest place there.
        pixel.y -= 1.0f;
        SetBoth(IndexAtPixel(pixel));
        if (caretIndex == 0)
            extraCaretIndex = -1;
        return false;
    }
    case 3:
    {
        SetBoth(low);
        UpdatePixelPositions();
        Vector2 pixel = caretPixel;
        // The caret pixel is the top of its line, so a full line height and a little more reaches
        // into the line below.
        pixel.y += style->get_lineHeight() + 5.0f;
        SetBoth(IndexAtPixel(pixel));
        if (caretIndex == length)
            extraCaretIndex = -1;
        return false;
    }
    case 4:
        // These two go by line feeds, unlike 10 and 11, which go by displayed lines. In "ab\ncd",
        // low 4 finds the feed at 2 and goes to 3, and low 3 stays.
        SetBoth(LastLineFeedAtOrBefore(text, low - 1) + 1);
        return false;
    case 5:
    {
        const int32_t next = FirstLineFeedAtOrAfter(text, high);
        SetBoth(next < 0 ? length : next);
        return false;
    }
    case 6:
        SetBoth(0);
        return false;
    case 7:
        SetBoth(length);
        return false;
    case 10:
        SetBoth(LineStartOfDisplayedLine(low));
        return false;
    case 11:
        SetBoth(LineEndOfDisplayedLine(high));
        return false;
    case 12:
        SetBoth(WordLeftFrom(low));
        return false;
    case 13:
        SetBoth(WordRightFrom(high));
        extraCaretIndex = -1;
        return false;
    case 14:
        if (high < length)
            SetBoth(ParagraphForwardFrom(high));
        return false;
    case 15:
        SetBoth(ParagraphBackwardFrom(low));
        return false;
    case 16:
        if (selection)
            return RunOperation(1);
        SetBoth(NextRunStart(caretIndex));
        return false;
    case 17:
        if (selection)
            return RunOperation(0);
        SetBoth(PreviousRunStart(caretIndex));
        return false;
    case 18:
        // After SelectRunAtCaret the caret is at the end of the run. Swapping makes the first step
        // left extend the selection instead of shrinking it: in "foo bar baz" with "bar" selected
        // as 4 to 7, the caret becomes 4, then 3. Later steps move the caret as usual.
        if (runJustSelected && anchorIndex < caretIndex)
            std::swap(caretIndex, anchorIndex);
        runJustSelected = false;
        set_caretIndex(caretIndex - 1);
        return false;
    case 19:
        if (runJustSelected && caretIndex < anchorIndex)
            std::swap(caretIndex, anchorIndex);
        runJustSelected = false;
        set_caretIndex(caretIndex + 1);
        return false;
    case 20:
    {
        // As 2 and 3, but the anchor stays, so the selection grows or shrinks.
        UpdatePixelPositions();
        Vector2 pixel = caretPixel;
        pixel.y -= 1.0f;
        set_caretIndex(IndexAtPixel(pixel));
        return false;
    }
    case 21:
    {
        UpdatePixelPositions();
        Vector2 pixel = caretPixel;
        pixel.y += style->get_lineHeight() + 5.0f;
        set_caretIndex(IndexAtPixel(pixel));
        return false;
    }
    case 22:
        set_caretIndex(0);
        return false;
    case 23:
        set_caretIndex(length);
        return false;
    case 26:
        // Widens the selection to the line start whichever end the caret is at. If the caret is
        // not before the anchor, the anchor takes the caret's old place and the caret goes to the
        // start of the anchor's line. Case 27 mirrors this.
        if (caretIndex < anchorIndex)
        {
            set_caretIndex(LineStartOfDisplayedLine(caretIndex));
        }
        else
        {
            const int32_t oldCaret = caretIndex;
            set_caretIndex(LineStartOfDisplayedLine(anchorIndex));
            set_anchorIndex(oldCaret);
        }
        return false;
    case 27:
        if (caretIndex > anchorIndex)
        {
            set_caretIndex(LineEndOfDisplayedLine(caretIndex));
        }
        else
        {
            const int32_t oldCaret = caretIndex;
            set_caretIndex(LineEndOfDisplayedLine(anchorIndex));
            set_anchorIndex(oldCaret);
        }
        return false;
    case 28:
        set_caretIndex(LineStartOfDisplayedLine(caretIndex));
        return false;
    case 29:
        set_caretIndex(LineEndOfDisplayedLine(caretIndex));
        return false;
    case 30:
    {
        const bool after = caretIndex > anchorIndex;
        int32_t target = WordLeftFrom(caretIndex);
        // A caret that began after the anchor stops at it instead of jumping across. In "foo bar"
        // with anchor 5 and caret 7, the word start is 4, but the caret stops at 5.
        if (after && target < anchorIndex)
            target = anchorIndex;
        set_caretIndex(target);
        return false;
    }
    case 31:
    {
        const bool before = caretIndex < anchorIndex;
        int32_t target = WordRightFrom(caretIndex);
        if (before && target > anchorIndex)
            target = anchorIndex;
        set_caretIndex(target);
        return false;
    }
    case 32:
        set_caretIndex(PreviousRunStart(caretIndex));
        return false;
    case 33:
        set_caretIndex(NextRunStart(caretIndex));
        return false;
    case 34:
    {
        if (caretIndex < 2)
        {
            SetBoth(0);
            return false;
        }
        const bool after = caretIndex > anchorIndex;
        int32_t target = LastLineFeedAtOrBefore(text, caretIndex - 2) + 1;
        if (after && target < anchorIndex)
            target = anchorIndex;
        set_caretIndex(target);
        return false;
    }
    case 35:
    {
        if (caretIndex >= length)
            return false;
        const bool before = caretIndex < anchorIndex;
        const int32_t next = FirstLineFeedAtOrAfter(text, caretIndex + 1);
        int32_t target = next < 0 ? length : next;
        if (before && target > anchorIndex)
            target = anchorIndex;
        set_caretIndex(target);
        return false;
    }
    case 36:
        if (selection)
            return RemoveSelection();
        // At the end of the text the minimum makes the range empty, and DeleteRange returns false.
        return DeleteRange(caretIndex, std::min(caretIndex + 1, length));
    case 37:
        if (selection)
            return RemoveSelection();
        if (caretIndex == 0)
            return false;
        return DeleteRange(caretIndex - 1, caretIndex);
    case 38:
        if (selection)
            return RemoveSelection();
        return DeleteRange(PreviousRunStart(caretIndex), caretIndex);
    case 39:
        if (selection)
            return RemoveSelection();
        return DeleteRange(caretIndex, NextRunStart(caretIndex));
    case 40:
        if (selection)
            return RemoveSelection();
        // Deletes back to the line start and keeps the line feed before it; at a line start the
        // range is empty and nothing changes.
        return DeleteRange(LastLineFeedAtOrBefore(text, caretIndex - 1) + 1, caretIndex);
    case 41:
        return Cut();
    case 42:
        Copy();
        return false;
    case 43:
        return Paste();
    case 44:
        set_caretIndex(0);
        set_anchorIndex(length);
        return false;
    case 45:
        set_anchorIndex(caretIndex);
        return false;
    default:
    {
        // Reached for numbers without a case: 8, 9, 24, 25 and those outside 0 to 45. The prefix
        // is 37 characters, so it fits the buffer with the longest 32-bit number.
        char message[64];
        std::snprintf(message, sizeof(message), "Unimplemented text editing operation %d", operation);
        Debug::DebugLogMessage(Ref<System::Object>(System::String::New(message)));
        return false;
    }
    }
}

// Fills the table used by every editor, with the shared keys first and then one of two platform
// sets. Each number must match a case in RunOperation.
void GUITextEditor::BuildBindings()
{
    s_Bindings = KeyBindings::New();
    auto bind = [](const char* key, int32_t operation) {
        s_Bindings->Set(Event::FromKeyName(System::String::New(key)), operation);
    };
    // Both sets.
    bind("left", 0);
    bind("right", 1);
    bind("up", 2);
    bind("down", 3);
    bind("#left", 18);
    bind("#right", 19);
    bind("#up", 20);
    bind("#down", 21);
    bind("delete", 36);
    bind("backspace", 37);
    bind("#backspace", 37);

    const int32_t platform = int32_t(Application::get_platform());
    bool commandKeys = platform == 0 || platform == 1 || platform == 3 || platform == 4;
    if (platform == 17)
    {
        Ref<System::String> os = SystemInfo::get_operatingSystem();
        // Tests that the name begins with "Mac", not that it contains it. A null name selects the
        // other set.
        commandKeys = !os.IsNull() && os->ToUTF8().rfind("Mac", 0) == 0;
    }
    if (commandKeys)
    {
        bind("^b", 0);
        bind("^f", 1);
        bind("^a", 4);
        bind("^e", 5);
        bind("%up", 6);
        bind("%down", 7);
        bind("&left", 12);
        bind("&right", 13);
        bind("&down", 14);
        bind("&up", 15);
        bind("&#left", 30);
        bind("&#right", 31);
        bind("^d", 36);
        bind("^h", 37);
        bind("&backspace", 38);
        bind("&delete", 39);
        bind("%backspace", 40);
        bind("%x", 41);
        bind("%c", 42);
        bind("%v", 43);
        bind("%a", 44);
        bind("%left", 10);
        bind("^left", 10);
        bind("%right", 11);
        bind("^right", 11);
        bind("%#up", 22);
        bind("#home", 22);
        bind("%#down", 23);
        bind("#end", 23);
        bind("%#left", 26);
        bind("^#left", 26);
        bind("%#right", 27);
        bind("^#right", 27);
        bind("^#up", 34);
        bind("&#up", 34);
        bind("^#down", 35);
        bind("&#down", 35);
    }
    else
    {
        bind("home", 10);
        bind("end", 11);
        bind("^left", 12);
        bind("^right", 13);
        bind("%right", 16);
        bind("%left", 17);
        bind("#home", 28);
        bind("#end", 29);
        bind("^#left", 32);
        bind("^#right", 33);
        bind("^#up", 34);
        bind("^#down", 35);
        bind("^backspace", 38);
        bind("^delete", 39);
        bind("%backspace", 40);
        bind("^a", 44);
        bind("%down", 14);
        bind("^down", 14);
        bind("%up", 15);
        bind("^up", 15);
        bind("^x", 41);
        bind("#delete", 41);
        bind("^c", 42);
        bind("^insert", 42);
        bind("^v", 43);
        bind("#insert", 43);
    }
}

bool GUITextEditor::ProcessKeyEvent(Ref<Event> e)
{
    // Built on the first key event, then reused.
    if (s_Bindings.IsNull())
        BuildBindings();
    const int32_t modifiers = e->get_modifiers();
    // The event itself is the lookup key, so the caps lock bit is taken out for the search, for
    // instance 0x22 becomes 0x02. The modifiers are put back before the result is tested, so the
    // caller gets its event unchanged on a miss too.
    e->set_modifiers(modifiers & ~kCapsLock);
    int32_t operation = 0;
    const bool bound = s_Bindings->TryGetValue(e, operation);
    e->set_modifiers(modifiers);
    if (!bound)
        return false;
    RunOperation(operation);
    // True means that the key was bound, not that the text changed; the result of RunOperation is
    // dropped.
    return true;
}

void GUITextEditor::PlaceCaretAtPoint(Vector2 point)
{
    // The layout knows nothing of scrolling, so the scroll is added to the point before the hit
    // test.
    set_anchorIndex(style->GetCursorStringIndex(fieldRect, content, Vector2{point.x + scroll.x, point.y + scroll.y}));
    Ref<Event> current = CurrentEvent();
    // With shift held, the anchor moves and the caret stays, which keeps a selection between them.
    // No current event counts as no shift.
    if (current.IsNull() || !current->get_shift())
        set_caretIndex(anchorIndex);
    SyncFocus();
}

void GUITextEditor::SetDragByUnits(bool on)
{
    dragByUnits = on;
    // DragSelectToPoint later grows the selection from this index, so the caret must already be
    // placed when this is called.
    clickStartIndex = caretIndex;
}

void GUITextEditor::SetClickUnit(uint8_t unit)
{
    clickUnit = unit;
}

void GUITextEditor::DragSelectToPoint(Vector2 point)
{
    const std::u16string text = Text();
    const int32_t length = Length(text);
    int32_t d = style->GetCursorStringIndex(fieldRect, content, Vector2{point.x + scroll.x, point.y + scroll.y});
    // A plain drag moves the caret and leaves the anchor where the press put it.
    if (!dragByUnits)
    {
        set_caretIndex(d);
        return;
    }
    if (clickUnit == 0)
    {
        if (d >= clickStartIndex)
        {
            // For an empty text this gives -1, and ClassRunEnd then answers 0.
            d = std::min(d, length - 1);
            set_caretIndex(ClassRunEnd(d, true));
            // The start index may be just past the clicked run, hence the - 1. In "foo bar baz"
            // with start 7 and d 9, the caret goes to 11 and the anchor to 4, so both words are
            // selected whole.
            set_anchorIndex(ClassRunEnd(clickStartIndex - 1, false));
        }
        else
        {
            set_caretIndex(ClassRunEnd(d, false));
            set_anchorIndex(ClassRunEnd(clickStartIndex, true));
        }
        return;
    }
    if (d >= clickStartIndex)
    {
        const int32_t next = FirstLineFeedAtOrAfter(text, d);
        set_caretIndex(next < 0 ? length : next);
        // After SelectLineAtCaret the start index is just past the line's own feed, and - 2 keeps
        // the search from finding that feed. In "ab\ncd\nef" with start 6, the search from 4 finds
        // 2, and the anchor is 3.
        set_anchorIndex(LastLineFeedAtOrBefore(text, std::max(clickStartIndex - 2, 0)) + 1);
    }
    else
    {
        set_caretIndex(d == 0 ? 0 : LastLineFeedAtOrBefore(text, std::max(d - 2, 0)) + 1);
        set_anchorIndex(std::max(LastLineFeedAtOrBefore(text, clickStartIndex), 0));
    }
}

void GUITextEditor::SelectRunAtCaret()
{
    extraCaretIndex = -1;
    set_anchorIndex(caretIndex);
    const int32_t length = Length(Text());
    if (length == 0)
        return;
    // At the end of the text there is no unit under the caret, so the last one decides the run.
    int32_t at = caretIndex >= length ? length - 1 : caretIndex;
    const bool swapped = caretIndex < anchorIndex;
    // The caret goes to the end of the run and the anchor to its start: caret 5 in "foo bar" gives
    // 7 and 4.
    set_caretIndex(ClassRunEnd(at, !swapped));
    set_anchorIndex(ClassRunEnd(at, swapped));
    // Tells operations 18 and 19 that either end may still become the moving one.
    runJustSelected = true;
}

void GUITextEditor::SelectLineAtCaret()
{
    extraCaretIndex = -1;
    const std::u16string text = Text();
    const int32_t length = Length(text);
    if (caretIndex < length)
    {
        const int32_t next = FirstLineFeedAtOrAfter(text, caretIndex);
        // The line feed is part of the selection, except on a last line without one.
        set_caretIndex(next < 0 ? length : next + 1);
    }
    // The anchor is moved from its own place, so a selection over several lines grows to whole
    // lines. In "ab\ncd\nef", anchor 1 and caret 4 become 0 and 6.
    if (anchorIndex != 0)
        set_anchorIndex(LastLineFeedAtOrBefore(text, anchorIndex - 1) + 1);
}

void GUITextEditor::RefreshScroll()
{
    Ref<RectOffset> padding = style->get_padding();
    const float padLeft = float(padding->get_left());
    const float padTop = float(padding->get_top());
    const float padBottom = float(padding->get_bottom());
    const float innerWidth = fieldRect.m_Width - float(padding->get_horizontal());
    const float innerHeight = fieldRect.m_Height - float(padding->get_vertical());
    // Measured in a rectangle at the origin, so the caret pixel is independent of the field's
    // position and can be compared with the scroll.
    caretPixel =
        style->GetCursorPixelPosition(RectCtor(0.0f, 0.0f, fieldRect.m_Width, fieldRect.m_Height), content, caretIndex);
    const Vector2 size = style->CalcSize(content);
    const float contentHeight = style->CalcHeight(content, fieldRect.m_Width);
    const float lineHeight = style->get_lineHeight();
    Vector2 s = scroll;
    if (size.x < fieldRect.m_Width)
    {
        s.x = 0.0f;
    }
    else if (revealCaret)
    {
        // Scrolls just far enough to show the caret at the right edge. With an inner width of 100,
        // scroll 0 and the caret at 150, the scroll becomes 50. The next test does the same for
        // the left edge.
        if (caretPixel.x + 1.0f > s.x + innerWidth)
            s.x = caretPixel.x - innerWidth;
        if (caretPixel.x < s.x + padLeft)
            s.x = caretPixel.x - padLeft;
    }
    if (contentHeight < innerHeight)
    {
        s.y = 0.0f;
    }
    else if (revealCaret)
    {
        if (caretPixel.y + lineHeight > s.y + innerHeight + padTop)
            s.y = caretPixel.y - innerHeight - padTop + lineHeight;
        if (caretPixel.y < s.y + padTop)
            s.y = caretPixel.y - padTop;
    }
    // When the text has become shorter, an old scroll could leave empty space below it, so the
    // scroll is drawn back; the test after it removes a negative result.
    if (s.y > 0.0f && innerHeight > contentHeight - s.y)
        s.y = contentHeight - innerHeight - padTop - padBottom;
    if (s.y < 0.0f)
        s.y = 0.0f;
    scroll = s;
    // The request is used up, so later refreshes don't pull the view back to a caret that hasn't
    // moved.
    revealCaret = false;
}

void GUITextEditor::RefreshScrollOutsideRepaint()
{
    Ref<Event> current = CurrentEvent();
    // Without a current event the type counts as repaint, so nothing is refreshed.
    const int32_t type = current.IsNull() ? kRepaintEvent : current->get_type();
    if (type != kRepaintEvent && type != kLayoutEvent)
        RefreshScroll();
}

// Puts the text to show into content for the time of the drawing and changes the style's offsets
// to scroll it. The editor's text and the offsets are put back at the end, as both objects outlive
// the call.
void GUITextEditor::DrawWithCaret(Ref<System::String> displayText)
{
    const Ref<System::String> editorText = content->get_text();
    const std::u16string composition = UnitsOf(Input::get_compositionString());
    int32_t drawnCaret = caretIndex;
    if (composition.empty())
    {
        content->set_text(displayText);
    }
    else
    {
        const std::u16string shown = UnitsOf(displayText);
        // displayText may be shorter than the edited text, and substr throws for a start past the
        // end, so both positions are limited.
        const size_t caret = std::min(size_t(caretIndex), shown.size());
        const size_t anchor = std::min(size_t(anchorIndex), shown.size());
        // Shows the unfinished input at the caret without storing it. With "abcd", both indexes 2
        // and "xy", the drawn text is "abxycd", and the caret is measured at 4.
        content->set_text(StringOf(shown.substr(0, caret) + composition + shown.substr(anchor)));
        drawnCaret += Length(composition);
    }
    caretPixel =
        style->GetCursorPixelPosition(RectCtor(0.0f, 0.0f, fieldRect.m_Width, fieldRect.m_Height), content, drawnCaret);
    const Vector2 contentOffset = style->get_contentOffset();
    style->set_contentOffset(Vector2{contentOffset.x - scroll.x, contentOffset.y - scroll.y});
    style->set_Internal_clipOffset(scroll);
    // Gives the input method the place under the caret: the field's origin is added, as caretPixel
    // is relative to it, and the scroll taken off.
    Input::set_compositionCursorPos(Vector2{caretPixel.x + fieldRect.m_XMin - scroll.x,
                                            caretPixel.y + fieldRect.m_YMin + style->get_lineHeight() - scroll.y});
    if (composition.empty())
        style->DrawWithTextSelection(fieldRect, content, ownerControlId, caretIndex, anchorIndex);
    else
        style->DrawWithTextSelection(fieldRect, content, ownerControlId, caretIndex, caretIndex + Length(composition),
                                     true);
    // -1 stands for no extra caret.
    if (extraCaretIndex != -1)
        style->DrawCursor(fieldRect, content, ownerControlId, extraCaretIndex);
    style->set_contentOffset(contentOffset);
    style->set_Internal_clipOffset(Vector2{0.0f, 0.0f});
    // Without this the shown text, including unfinished input, would become the edited text.
    content->set_text(editorText);
}

} // namespace MirelEngine
