/*
 * Starts a request from a form and turns a finished response into headers, text or a texture.
 * Reading text runs a chain: the raw header string is parsed into a dictionary, its content type
 * picks the encoding, and that encoding decodes the body. Text and headers can be read only once
 * get_isDone is true. The parsing steps keep no state, so the headers are parsed afresh on each
 * read.
 */
#include "ScriptAPI/Network/WWW.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Network/WebForm.h"

#include <cstddef>

namespace MirelEngine
{
namespace SR = Mirel::ScriptRuntime;
using System::String;
using Text = Ref<System::String>;

// The native side reads and writes the request right after the object header.
static_assert(offsetof(WWW, m_Ptr) == 16);

namespace
{
constexpr char kStatusLinePrefix[] = "HTTP";
constexpr char kStatusKey[] = "STATUS";
constexpr char kContentTypeKey[] = "CONTENT-TYPE";
constexpr char kCharsetParameter[] = "charset";

Text New(const char* text)
{
    return Text(String::New(text));
}
} // namespace

WWW::WWW(Ref<System::String> url, Ref<WebForm> form)
{
    // The form's header first, then its body.
    Ref<TextArray> headers = FlattenHeaders(form->BuildHeaders());
    Ref<ByteArray> body = form->BuildBody();
    s_InitWWW(this, url.Get(), body.Get(), headers.Get());
}

Ref<System::String> WWW::get_text()
{
    // Checked before the body is fetched: get_bytes gives an empty array while the request runs,
    // which would otherwise pass for an empty response.
    if (!get_isDone())
        SR::Raise<MirelException>("The web request has not finished yet: its text cannot be read.");
    Ref<ByteArray> body = get_bytes();
    if (body.IsNull())
        SR::Raise<System::NullReferenceException>("The web request has no body to read as text.");
    return GetTextEncoding()->GetString(body, 0, body->GetLength());
}

Ref<WWW::HeaderDictionary> WWW::get_responseHeaders()
{
    if (!get_isDone())
        SR::Raise<MirelException>("The web request has not finished yet: its response headers cannot be read.");
    return ParseResponseHeaders(get_responseHeadersString());
}

Ref<Texture2D> WWW::GetTexture(bool markNonReadable)
{
    return Ref<Texture2D>::FromObject(s_GetTexture(this, markNonReadable ? 1 : 0));
}

void WWW::Finalize()
{
    // Does the work of a finally block: the base finaliser runs whether or not the native call
    // raises, and the rethrow passes the same exception on.
    try
    {
        s_DestroyWWW(this, 0);
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

Ref<WWW::TextArray> WWW::FlattenHeaders(Ref<HeaderDictionary> headers)
{
    // Null stays null instead of becoming an empty array, matching what the URL-only constructor
    // passes for no headers.
    if (headers.IsNull())
        return Ref<TextArray>();
    // Two slots per entry: entry i fills 2i and 2i + 1, so three headers make six strings.
    Ref<TextArray> flat = TextArray::New(headers->Count() * 2);
    int32_t i = 0;
    headers->ForEach([&](const Text& key, const Text& value) {
        if (value.IsNull())
            SR::Raise<System::NullReferenceException>("The value of the header '%s' is null.", SR::ToUTF8(key.Get()).c_str());
        (*flat)[2 * i] = key;
        (*flat)[2 * i + 1] = value;
        ++i;
    });
    return flat;
}

Ref<WWW::HeaderDictionary> WWW::ParseResponseHeaders(Ref<System::String> text)
{
    if (text.IsNull())
        SR::Raise<System::ArgumentException>("The response header text to parse is null.");
    Ref<HeaderDictionary> headers = HeaderDictionary::New(System::StringComparer::get_OrdinalIgnoreCase());
    const char16_t* units = text->GetChars();
    const int32_t length = text->GetLength();
    const Text separator = New(": ");
    bool first = true;
    // Lines end at LF, CR or CRLF, as a string reader reads them; a last line without an end counts.
    for (int32_t start = 0; start < length;)
    {
        int32_t end = start;
        while (end < length && units[end] != u'\n' && units[end] != u'\r')
            ++end;
        const Text line = Text(String::NewUTF16(units + start, end - start));
        // CRLF is stepped over as one line end: when "HTTP/1.1 200 OK" is followed by CRLF, end is
        // 15 and the next line starts at 17.
        start = end < length && units[end] == u'\r' && end + 1 < length && units[end + 1] == u'\n' ? end + 2 : end + 1;

        if (first)
        {
            // Cleared for either outcome, so a later line that begins with "HTTP" is an ordinary
            // one. A first line that is no status line falls through and is parsed as a header.
            first = false;
            if (line->StartsWith(New(kStatusLinePrefix), System::StringComparison::CurrentCulture))
            {
                headers->Set(New(kStatusKey), line);
                continue;
            }
        }
        const int32_t at = line->IndexOf(separator);
        if (at < 0)
            continue;
        // Only the first separator splits: "Location: a: b" is stored as LOCATION with the value
        // "a: b".
        headers->Set(line->Substring(0, at)->ToUpperInvariant(), line->Substring(at + 2));
    }
    return headers;
}

Ref<System::Text::Encoding> WWW::GetTextEncoding(Ref<HeaderDictionary> headers)
{
    Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    Text contentType;
    if (!headers->TryGetValue(New(kContentTypeKey), contentType) || contentType.IsNull())
        return utf8;
    const int32_t charset = contentType->IndexOf(New(kCharsetParameter), System::StringComparison::OrdinalIgnoreCase);
    if (charset < 0)
        return utf8;
    const int32_t equals = contentType->IndexOf(u'=', charset);
    if (equals < 0)
        return utf8;
    Ref<String::CharArray> quotes = String::CharArray::New(2);
    (*quotes)[0] = u'\'';
    (*quotes)[1] = u'"';
    // For "text/html; charset=ISO-8859-1; x=y" the equals sign is at 18, and the cut at the
    // semicolon below leaves "ISO-8859-1". The last Trim removes blanks that stood inside the
    // quotes.
    Text name = contentType->Substring(equals + 1)->Trim()->Trim(quotes)->Trim();
    const int32_t semicolon = name->IndexOf(u';');
    if (semicolon >= 0)
        name = name->Substring(0, semicolon);
    try
    {
        return System::Text::Encoding::GetEncoding(name);
    }
    catch (const SR::ManagedException& raised)
    {
        // Only an ArgumentException, raised for a name the library does not know, leads to the
        // UTF-8 fallback; anything else goes on to the caller.
        if (raised.As<System::ArgumentException>() == nullptr)
            throw;
    }
    Debug::DebugLogMessage(
        String::Concat(New("The response names the text encoding '"), name, New("', which is not supported: the text is read as UTF-8.")));
    return utf8;
}

} // namespace MirelEngine
