/*
 * Collects form fields in four parallel lists and serialises them into a request body with its
 * matching content type. Entry i of each list describes field i, so every add must grow all four
 * together. The hasBinaryData flag picks the format for both the header and the body, and the
 * multipart boundary is drawn once in the constructor so that the two agree. WWW asks for the
 * header and then the body, and no field may be added between the two calls if they are to match.
 */
#include "ScriptAPI/Network/WebForm.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/Network/WebEscaper.h"

#include <string>

namespace MirelEngine
{
namespace SR = Mirel::ScriptRuntime;
using System::String;
using Text = Ref<System::String>;

namespace
{
constexpr char kPngExtension[] = ".png";
constexpr char kDataExtension[] = ".dat";
constexpr char kPngType[] = "image/png";
constexpr char kBinaryType[] = "application/octet-stream";
constexpr char kUrlEncodedType[] = "application/x-www-form-urlencoded";
constexpr char kContentTypeHeader[] = "Content-Type";
constexpr char kEncodedWordOpening[] = "=?";
constexpr char kEncodedWordQ[] = "?Q?";
constexpr char kEncodedWordClosing[] = "?=";
// The fixed eight bytes that open every PNG file; AddBinaryData compares contents against them.
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

Text New(const char* text)
{
    return Text(String::New(text));
}

// The literals of the body are US-ASCII.
void WriteAscii(System::IO::MemoryStream& stream, const char* text)
{
    Ref<WebForm::ByteArray> bytes = WWW::get_DefaultEncoding()->GetBytes(New(text));
    stream.Write(bytes, 0, bytes->GetLength());
}

void WriteBytes(System::IO::MemoryStream& stream, const Ref<WebForm::ByteArray>& bytes)
{
    stream.Write(bytes, 0, bytes->GetLength());
}

// A name as a multipart header carries it: plain when it is printable ASCII that can neither open
// an encoded word nor end or escape its quoted parameter, else as an encoded word.
void WriteHeaderName(System::IO::MemoryStream& stream, const Text& name)
{
    // UTF-8 serves for the test, the charset label and the escaped bytes alike, so the label
    // always matches the data. A name made of the single letter U+00E9 has the bytes C3 A9 and
    // goes out as "=?utf-8?Q?=C3=A9?=".
    Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    const bool plain = WebEscaper::IsPrintableAscii(name, utf8) && !name->Contains(New(kEncodedWordOpening)) &&
                       name->IndexOf(u'"') < 0 && name->IndexOf(u'\\') < 0;
    if (plain)
    {
        WriteBytes(stream, utf8->GetBytes(name));
        return;
    }
    WriteAscii(stream, kEncodedWordOpening);
    WriteBytes(stream, WWW::get_DefaultEncoding()->GetBytes(utf8->get_WebName()));
    WriteAscii(stream, kEncodedWordQ);
    WriteBytes(stream, WWW::get_DefaultEncoding()->GetBytes(WebEscaper::EscapeQuotedPrintable(name, utf8)));
    WriteAscii(stream, kEncodedWordClosing);
}
} // namespace

WebForm::WebForm()
{
    fieldData = SR::New<List<Ref<ByteArray>>>();
    fieldNames = SR::New<List<Text>>();
    fileNames = SR::New<List<Text>>();
    contentTypes = SR::New<List<Text>>();
    // Fixed for the life of the form: the header announces these bytes and the multipart body
    // repeats them around each part.
    boundary = ByteArray::New(kBoundaryLength);
    for (int32_t i = 0; i < kBoundaryLength; ++i)
    {
        // 48 to 109: the ten digits, then past the gap the 26 upper-case letters, then past the
        // next the 26 lower-case ones.
        int32_t value = Random::Range(48, 110);
        // Worked through: 58 becomes 65 ("A") and 83 becomes 90 ("Z"); 84 becomes 91, is past "Z",
        // and gains 6 more to reach 97 ("a"); 109 ends at 122 ("z").
        if (value >= 58)
        {
            value += 7;
            if (value > 90)
                value += 6;
        }
        (*boundary)[i] = static_cast<uint8_t>(value);
    }
}

void WebForm::AddField(Text fieldName, Text value)
{
    AddField(fieldName, value, System::Text::Encoding::get_UTF8());
}

void WebForm::AddField(Text fieldName, Text value, Ref<System::Text::Encoding> encoding)
{
    // Everything that can raise comes before the first list grows, so the lists stay parallel.
    Ref<ByteArray> bytes = encoding->GetBytes(value);
    Text type = String::Concat(New("text/plain; charset=\""), encoding->get_WebName(), New("\""));
    fieldNames->Add(fieldName);
    // A null file name marks a text field; BuildMultipartBody then writes no filename parameter
    // for it.
    fileNames->Add(Text());
    fieldData->Add(bytes);
    contentTypes->Add(type);
}

void WebForm::AddField(Text fieldName, int32_t value)
{
    AddField(fieldName, New(std::to_string(value).c_str()));
}

void WebForm::AddBinaryData(Text fieldName, Ref<ByteArray> contents, Text fileName)
{
    // The null type asks the full overload to choose one from the contents.
    AddBinaryData(fieldName, contents, fileName, Text());
}

void WebForm::AddBinaryData(Text fieldName, Ref<ByteArray> contents, Text fileName, Text mimeType)
{
    hasBinaryData = true;
    if (contents.IsNull())
        SR::Raise<System::NullReferenceException>("Object reference not set to an instance of an object");
    // Needs more than eight bytes, so the signature alone does not count as a picture. The loop
    // stops at the first byte that differs, and short data is never indexed.
    bool png = contents->GetLength() > 8;
    for (int32_t i = 0; png && i < 8; ++i)
        png = (*contents)[i] == kPngSignature[i];
    // Only a missing name is made up: the field "shot" becomes "shot.png" for PNG data and
    // "shot.dat" otherwise. A name given by the caller is kept, whatever its extension.
    if (fileName.IsNull())
        fileName = String::Concat(fieldName, New(png ? kPngExtension : kDataExtension));
    if (mimeType.IsNull())
        mimeType = New(png ? kPngType : kBinaryType);
    fieldNames->Add(fieldName);
    fileNames->Add(fileName);
    // The list shares the caller's array, so changes made to it before BuildBody runs end up in
    // the body.
    fieldData->Add(contents);
    contentTypes->Add(mimeType);
}

Ref<WebForm::HeaderDictionary> WebForm::BuildHeaders()
{
    Ref<HeaderDictionary> headers = HeaderDictionary::New();
    if (hasBinaryData)
    {
        // The boundary holds only ASCII digits and letters, so decoding gives one character per
        // byte and the header shows exactly what the body contains.
        Text boundaryText = System::Text::Encoding::get_UTF8()->GetString(boundary);
        headers->Set(New(kContentTypeHeader),
                     String::Concat(New("multipart/form-data; boundary=\""), boundaryText, New("\"")));
    }
    else
        headers->Set(New(kContentTypeHeader), New(kUrlEncodedType));
    return headers;
}

Ref<WebForm::ByteArray> WebForm::BuildBody()
{
    // Tests the same flag as BuildHeaders, which keeps the body in the format that the header
    // names.
    return hasBinaryData ? BuildMultipartBody() : BuildUrlEncodedBody();
}

Ref<WebForm::ByteArray> WebForm::BuildUrlEncodedBody()
{
    Ref<System::IO::MemoryStream> stream = SR::New<System::IO::MemoryStream>(1024);
    Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    for (int32_t i = 0; i < fieldNames->Count(); ++i)
    {
        // The separator goes before every field but the first, so none trails. Field "a b" with
        // value "1&2" gives "a+b=1%262", and a form without fields gives an empty body.
        if (i > 0)
            WriteAscii(*stream, "&");
        WriteBytes(*stream, WebEscaper::EscapeUrlBytes(utf8->GetBytes((*fieldNames)[i])));
        WriteAscii(*stream, "=");
        // Values were already turned into bytes by AddField in the field's own encoding; only the
        // names are encoded here.
        WriteBytes(*stream, WebEscaper::EscapeUrlBytes((*fieldData)[i]));
    }
    return stream->ToArray();
}

Ref<WebForm::ByteArray> WebForm::BuildMultipartBody()
{
    Ref<System::IO::MemoryStream> stream = SR::New<System::IO::MemoryStream>(1024);
    Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    for (int32_t i = 0; i < fieldNames->Count(); ++i)
    {
        // The line break belongs to the delimiter and not to the data before it, so a part's
        // contents end exactly at their last byte.
        WriteAscii(*stream, "\r\n--");
        WriteBytes(*stream, boundary);
        WriteAscii(*stream, "\r\n");
        WriteAscii(*stream, "Content-Type: ");
        WriteBytes(*stream, utf8->GetBytes((*contentTypes)[i]));
        WriteAscii(*stream, "\r\n");
        WriteAscii(*stream, "Content-disposition: form-data; name=\"");
        WriteHeaderName(*stream, (*fieldNames)[i]);
        WriteAscii(*stream, "\"");
        const Text fileName = (*fileNames)[i];
        if (!fileName.IsNull())
        {
            WriteAscii(*stream, "; filename=\"");
            WriteHeaderName(*stream, fileName);
            WriteAscii(*stream, "\"");
        }
        // Ends the last header line and adds the empty line that separates a part's headers from
        // its contents.
        WriteAscii(*stream, "\r\n\r\n");
        // Contents are written raw, without escaping or a transfer encoding; the boundary alone
        // marks where they end.
        WriteBytes(*stream, (*fieldData)[i]);
    }
    // The closing delimiter differs from the ones between parts by the two dashes after the
    // boundary, which tell the receiver that no part follows.
    WriteAscii(*stream, "\r\n--");
    WriteBytes(*stream, boundary);
    WriteAscii(*stream, "--\r\n");
    return stream->ToArray();
}

} // namespace MirelEngine
