/*
 * Covers web forms from their fields to the bytes a server receives, together with the escaping,
 * header parsing and text decoding around them. The first tests compare built bodies and headers
 * byte for byte, without a connection. WebFormRequests then sends forms and raw bodies to a local
 * server that echoes them, so both ends can be checked. Its fixture installs the connection
 * functions before each test and removes them afterwards. Small helpers convert between
 * std::string and the script's strings and arrays, keeping zero bytes in binary data.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/Network/WebEscaper.h"
#include "ScriptAPI/Network/WebForm.h"
#include "Tests/Runtime/Network/TransferFolder.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace web_form_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::WebEscaper;
using MirelEngine::WebForm;
using MirelEngine::WWW;
using script_api_test::Raised;
using SR::Ref;
using ByteArray = SR::ManagedArray<uint8_t>;
using Text = Ref<System::String>;

// The size is passed along, so the length does not rest on a terminating zero.
Text T(const std::string& text)
{
    return Text(System::String::New(text.c_str(), text.size()));
}

// Null is shown as a marker, which keeps it apart from an empty string in comparisons.
std::string Utf8(const Text& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// The bytes are copied into a new array. For an empty string the copy is skipped, so Data() is not
// asked of an array without elements.
Ref<ByteArray> Bytes(const std::string& bytes)
{
    Ref<ByteArray> array = ByteArray::New(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

// The array's own length is used, so zero bytes inside a body survive and can be compared.
std::string String(const Ref<ByteArray>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength()));
}

// Builds the headers anew and picks out one. If it is missing, the check fails and the null marker
// is returned.
std::string ContentType(WebForm& form)
{
    Text value;
    EXPECT_TRUE(form.BuildHeaders()->TryGetValue(T("Content-Type"), value));
    return Utf8(value);
}

// The boundary is drawn at random for each form, so expected bodies must be put together from the
// form's own one.
std::string Boundary(WebForm& form)
{
    return String(form.boundary);
}

// Type and message that a disposed request raises, in the pair form that Raised returns.
const std::pair<std::string, std::string> kDisposed{"NullReferenceException", "WWW class has already been disposed."};

TEST(WebForms, TextFieldsAloneAreUrlEncodedWithLowerCaseEscapes)
{
    Ref<WebForm> form = SR::New<WebForm>();
    // A space becomes a plus sign and & becomes %26, so neither can be confused with the
    // separators between fields.
    form->AddField(T("a"), T("x y"));
    form->AddField(T("b"), T("&"));
    EXPECT_EQ(String(form->BuildBody()), "a=x+y&b=%26");
    EXPECT_EQ(ContentType(*form), "application/x-www-form-urlencoded");
    // Names are escaped as well; the body is built afresh on every call.
    form->AddField(T("c/d=\xC3\xA9"), 7);
    // The slash, the equals sign and both bytes of the accented letter are escaped in the name,
    // and the number 7 is sent as text.
    EXPECT_EQ(String(form->BuildBody()), "a=x+y&b=%26&c%2fd%3d%c3%a9=7");
    EXPECT_EQ(String(SR::New<WebForm>()->BuildBody()), "");

    // A null value is refused before anything is added.
    EXPECT_EQ(Raised([&] { form->AddField(T("e"), Text()); }).first, "ArgumentNullException");
    // Names, data and content types are parallel lists in which one index means one field. Equal
    // counts after the refusal show that none of them got ahead of the others.
    EXPECT_EQ(form->fieldNames->Count(), 3);
    EXPECT_EQ(form->fieldData->Count(), 3);
    EXPECT_EQ(form->contentTypes->Count(), 3);
    EXPECT_EQ(Utf8((*form->contentTypes)[0]), "text/plain; charset=\"utf-8\"");
}

TEST(WebForms, EscapesTakeSpaceAsTheirOwnByteAndEscapeEveryByteOutsidePrintableAscii)
{
    const std::string all = std::string("\x1F \x7F\x80\xFF", 5) + "az09-.";
    // Control bytes, 0x7F and everything above it turn into %xx with lower-case digits; letters,
    // digits, the dash and the dot pass through.
    EXPECT_EQ(String(WebEscaper::EscapeUrlBytes(Bytes(all))), "%1f+%7f%80%ffaz09-.");
    // Here the text is a space, 0x7F and some marks. A space is written as an underscore, so a
    // real underscore has to be escaped as =5F. The digits are upper case, unlike in URL escapes.
    EXPECT_EQ(Utf8(WebEscaper::EscapeQuotedPrintable(T(all.substr(1, 2) + "=?_\"\\a"), System::Text::Encoding::get_ASCII())),
              "_=7F=3D=3F=5F=22=5Ca");
    // An empty array has no byte that offends, so it counts as printable.
    EXPECT_TRUE(WebEscaper::IsPrintableAscii(Bytes("")));
    EXPECT_FALSE(WebEscaper::IsPrintableAscii(Bytes("a\x7F")));
    // The digits come from the table passed in, high half first: 0xA7 picks entries 10 and 7,
    // giving "a7".
    EXPECT_EQ(String(WebEscaper::ToHexPair(0xA7, Bytes("0123456789abcdef"))), "a7");
}

TEST(WebForms, OneBinaryFieldMakesTheWholeFormMultipart)
{
    Ref<WebForm> form = SR::New<WebForm>();
    form->AddField(T("name"), T("Br\xC3\xBC" "cke"));
    // The length is given because the literal starts with a zero byte and would otherwise end
    // there. The null file name leads to the default "save.dat" and the general binary type.
    form->AddBinaryData(T("save"), Bytes(std::string("\0\1", 2)), Text());
    const std::string b = Boundary(*form);
    EXPECT_EQ(ContentType(*form), "multipart/form-data; boundary=\"" + b + "\"");
    // Each part opens with a line break, two dashes and the boundary, then its headers, a blank
    // line and the data. The last boundary has two more dashes. The text field goes out as raw
    // UTF-8, without the URL escapes used when no binary field is present.
    EXPECT_EQ(String(form->BuildBody()),
              "\r\n--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
              "Content-disposition: form-data; name=\"name\"\r\n\r\nBr\xC3\xBC" "cke"
              "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n"
              "Content-disposition: form-data; name=\"save\"; filename=\"save.dat\"\r\n\r\n" + std::string("\0\1", 2) +
              "\r\n--" + b + "--\r\n");
}

TEST(WebForms, RefusedBinaryDataStillSwitchesToMultipart)
{
    Ref<WebForm> form = SR::New<WebForm>();
    // The form has already turned to multipart when the null data raises, and no field has been
    // added.
    EXPECT_EQ(Raised([&] { form->AddBinaryData(T("file"), Ref<ByteArray>(), T("f.bin")); }).first,
              "NullReferenceException");
    EXPECT_EQ(form->fieldNames->Count(), 0);
    // With no fields the multipart body is nothing but the closing boundary line.
    EXPECT_EQ(String(form->BuildBody()), "\r\n--" + Boundary(*form) + "--\r\n");
    // A reverse search limited to position 0 is a test for a prefix; the random boundary after it
    // is left open.
    EXPECT_EQ(ContentType(*form).rfind("multipart/form-data; boundary=", 0), 0u);
}

TEST(WebForms, PngDataNeedsMoreThanItsEightByteSignature)
{
    const std::string signature("\x89PNG\r\n\x1A\n", 8);
    // Data handed to the form, with the default file name and type it should choose for it.
    struct Case
    {
        std::string data;
        std::string fileName;
        std::string type;
    };
    // Eight bytes of signature alone do not count as a picture; one more byte makes it a PNG. In
    // the third case the last signature byte is 0x0B instead of 0x0A, so the length is right but
    // the match fails.
    const Case cases[] = {
        {signature, "shot.dat", "application/octet-stream"},
        {signature + "x", "shot.png", "image/png"},
        {"\x89PNG\r\n\x1A\x0Bx", "shot.dat", "application/octet-stream"},
    };
    for (const Case& c : cases)
    {
        Ref<WebForm> form = SR::New<WebForm>();
        form->AddBinaryData(T("shot"), Bytes(c.data), Text());
        EXPECT_EQ(Utf8((*form->fileNames)[0]), c.fileName);
        EXPECT_EQ(Utf8((*form->contentTypes)[0]), c.type);
    }
    // Given names and types are kept, and so is the array itself.
    Ref<WebForm> form = SR::New<WebForm>();
    Ref<ByteArray> data = Bytes(signature + "x");
    form->AddBinaryData(T("shot"), data, T("a.img"), T("image/x-own"));
    EXPECT_EQ(Utf8((*form->fileNames)[0]), "a.img");
    EXPECT_EQ(Utf8((*form->contentTypes)[0]), "image/x-own");
    // The form keeps a reference to the caller's array, so changing that array later also changes
    // the field.
    EXPECT_EQ((*form->fieldData)[0].Get(), data.Get());
}

// A name that could end its quoted parameter (a double quote) or escape from it (a backslash)
// travels as an encoded word, like names that are not plain ASCII or that open one themselves.
TEST(WebForms, UnsafeMultipartNamesTravelAsEncodedWords)
{
    // A name given to the form and the form in which it should travel.
    struct Case
    {
        std::string name;
        std::string sent;
    };
    // In the encoded word a quote becomes =22, a backslash =5C, a space an underscore and the line
    // break =0D=0A, so a name cannot open a header line of its own. The fifth name is plain ASCII
    // but looks like an encoded word; sent as it is, a receiver could decode it to "x".
    const Case cases[] = {
        {"plain name", "plain name"},
        {"x\"; filename=\"evil.sh", "=?utf-8?Q?x=22=3B_filename=3D=22evil=2Esh?="},
        {"a\\b", "=?utf-8?Q?a=5Cb?="},
        {"Br\xC3\xBC" "cke", "=?utf-8?Q?Br=C3=BCcke?="},
        {"=?utf-8?Q?x?=", "=?utf-8?Q?=3D=3Futf-8=3FQ=3Fx=3F=3D?="},
        {"line\r\nX-Evil: 1", "=?utf-8?Q?line=0D=0AX-Evil=3A_1?="},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<WebForm> form = SR::New<WebForm>();
        // The same text serves as field name and file name, so both parameters are checked in one
        // search. The single data byte after the blank line shows that the headers end where they
        // should.
        form->AddBinaryData(T(c.name), Bytes("d"), T(c.name));
        const std::string body = String(form->BuildBody());
        EXPECT_NE(body.find("name=\"" + c.sent + "\"; filename=\"" + c.sent + "\"\r\n\r\nd"), std::string::npos) << body;
    }
}

TEST(WebForms, ASeededRandomStateGivesAReproducibleBoundaryOfDigitsAndLetters)
{
    // A form draws its boundary when it is created and moves the shared random state on. Two forms
    // in a row therefore differ, and setting the same seed again repeats the first.
    MirelEngine::Random::set_seed(151);
    const std::string first = Boundary(*SR::New<WebForm>());
    const std::string next = Boundary(*SR::New<WebForm>());
    MirelEngine::Random::set_seed(151);
    EXPECT_EQ(Boundary(*SR::New<WebForm>()), first);
    EXPECT_NE(next, first);
    // The boundary is 40 characters long, and the loop below holds both samples to digits and
    // letters.
    ASSERT_EQ(first.size(), 40u);
    for (char c : first + next)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
}

TEST(ResponseHeaders, AreKeyedByUpperCaseNameAndFoundInAnyCase)
{
    // The input mixes \r\n, \n and \r, and each of them ends a line. The first line goes under
    // STATUS whole. "X-No-Blank:1" and "NoColon" are dropped because a header needs a colon
    // followed by a blank.
    Ref<WWW::HeaderDictionary> headers = WWW::ParseResponseHeaders(
        T("HTTP/1.1 200 OK\r\ncontent-type: text/html\nX-No-Blank:1\rNoColon\r\nX-A: 1\nx-a:  2 \n\nHTTP/1.1 x: y"));
    auto value = [&](const char* key) {
        Text found;
        return headers->TryGetValue(T(key), found) ? Utf8(found) : "<none>";
    };
    EXPECT_EQ(value("STATUS"), "HTTP/1.1 200 OK");
    EXPECT_EQ(value("Content-Type"), "text/html");
    EXPECT_EQ(value("X-NO-BLANK"), "<none>");
    // The later x-a replaces the earlier X-A. Just the one blank after the colon is removed, so
    // the value keeps its other spaces.
    EXPECT_EQ(value("x-a"), " 2 ");
    // An empty line does not end the parsing, and a later line that begins like a status line is
    // read as an ordinary header.
    EXPECT_EQ(value("HTTP/1.1 X"), "y");
    // What remains is the status, the content type, X-A and "HTTP/1.1 X".
    EXPECT_EQ(headers->Count(), 4);
    // The stored key is upper case.
    headers->ForEach([](const Text& key, const Text&) { EXPECT_EQ(Utf8(key), Utf8(key->ToUpperInvariant())); });
    EXPECT_EQ(Raised([] { WWW::ParseResponseHeaders(Text()); }).first, "ArgumentException");
}

TEST(ResponseHeaders, NameTheTextEncodingOrFallBackToUtf8)
{
    // Raw headers, the encoding they should lead to and whether the fallback is logged.
    struct Case
    {
        std::string headers;
        std::string webName;
        bool logged;
    };
    // No charset, or the word without a value, falls back to UTF-8 without a message. Quotes and
    // blanks around a name are trimmed and case is ignored, so CHARSET = " UTF-16 " still works. A
    // name that is given but unknown also falls back to UTF-8, this time with one log entry.
    const Case cases[] = {
        {"", "utf-8", false},
        {"Content-Type: text/plain", "utf-8", false},
        {"Content-Type: text/plain; charset", "utf-8", false},
        {"Content-Type: text/plain; charset='us-ascii'", "us-ascii", false},
        {"content-type: text/plain; CHARSET = \" UTF-16 \" ", "utf-16", false},
        {"Content-Type: text/plain; charset=us-ascii; format=flowed", "us-ascii", false},
        // The quotes are trimmed before the cut at the semicolon, so the closing one stays.
        {"Content-Type: text/plain; charset=\"us-ascii\"; format=flowed", "utf-8", true},
        {"Content-Type: text/plain; charset=klingon", "utf-8", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.headers);
        // A new capture for each case keeps its count free of the messages of earlier cases.
        LogCapture log;
        EXPECT_EQ(Utf8(WWW::GetTextEncoding(WWW::ParseResponseHeaders(T(c.headers)))->get_WebName()), c.webName);
        EXPECT_EQ(log.Prints().size(), c.logged ? 1u : 0u) << log.Text();
        if (c.logged)
        {
            EXPECT_NE(log.Text().find("is not supported"), std::string::npos) << log.Text();
        }
    }
}

TEST(WebRequestHeaders, FlattenInTheDictionarysOrderAndRefuseNullValues)
{
    // No dictionary gives no array, which is not the same as an empty one.
    EXPECT_TRUE(WWW::FlattenHeaders(Ref<WWW::HeaderDictionary>()).IsNull());
    Ref<WWW::HeaderDictionary> headers = WWW::HeaderDictionary::New();
    headers->Set(T("A"), T("1"));
    headers->Set(T("B"), T("2"));
    // Names and values alternate, so two headers make four elements: A, 1, B, 2.
    Ref<WWW::TextArray> flat = WWW::FlattenHeaders(headers);
    ASSERT_EQ(flat->GetLength(), 4);
    EXPECT_EQ(Utf8((*flat)[0]) + Utf8((*flat)[1]) + Utf8((*flat)[2]) + Utf8((*flat)[3]), "A1B2");
    // The dictionary itself accepts a null value; the refusal comes when it is flattened.
    headers->Set(T("C"), Text());
    EXPECT_EQ(Raised([&] { WWW::FlattenHeaders(headers); }).first, "NullReferenceException");
}

// The /latin reply names US-ASCII but sends a two-byte UTF-8 letter, so a client that ignored the
// charset would be noticed. Each other path echoes the method and the body, which lets a test see
// what was really sent.
LoopbackHttpServer::Reply Route(const LoopbackHttpServer::Request& request)
{
    if (request.target == "/latin")
        return LoopbackHttpServer::Make(200, "OK", {{"Content-Type", "text/plain; charset='us-ascii'"}},
                                        "caf\xC3\xA9");
    return LoopbackHttpServer::Make(200, "OK", {}, request.method + ":" + request.body);
}

// Requests over the shell's connections, as the player host installs them.
class WebFormRequests : public web_request_test::TransferFolderTest
{
protected:
    // The entries are matched by position, so their order must follow the members of
    // WWWConnectionFunctions. Being static, the table is still there whenever the engine calls
    // through it.
    static constexpr WWWConnectionFunctions kShellConnections = {
        &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
        &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
    };
    // A member of the fixture, so each test gets its own server with an empty request list. It is
    // running before SetUp and stops after TearDown.
    LoopbackHttpServer server{&Route, {}};
    // The base prepares m_Folder first; the connection functions must be in place before a test
    // creates a request.
    void SetUp() override
    {
        TransferFolderTest::SetUp();
        SetWWWConnectionFunctions(&kShellConnections);
    }
    // Undoes SetUp in reverse order and leaves no functions installed for other suites.
    void TearDown() override
    {
        SetWWWConnectionFunctions(nullptr);
        TransferFolderTest::TearDown();
    }

    // Returns the same request once it has finished. A timeout is recorded as a failure but does
    // not stop the test.
    static Ref<WWW> Wait(Ref<WWW> request)
    {
        EXPECT_TRUE(web_request_test::WaitFor([&] { return request->get_isDone(); }));
        return request;
    }
};

TEST_F(WebFormRequests, PostTheFormWithItsHeaderAndTheEnginesVersion)
{
    Ref<WebForm> form = SR::New<WebForm>();
    form->AddField(T("a"), T("x y"));
    form->AddField(T("b"), T("&"));
    // Passing a form makes the request a POST, and the form's own content type goes with it.
    Ref<WWW> request = Wait(SR::New<WWW>(T(server.BaseUrl() + "/echo"), form));
    EXPECT_EQ(Utf8(request->get_error()), "<null>");
    EXPECT_EQ(Utf8(request->get_text()), "POST:a=x+y&b=%26");
    EXPECT_FLOAT_EQ(request->get_uploadProgress(), 1.0f);
    Text length;
    EXPECT_TRUE(request->get_responseHeaders()->TryGetValue(T("content-length"), length));
    // "POST:" has 5 characters and the encoded form 11, which makes 16.
    EXPECT_EQ(Utf8(length), "16");

    // Script headers go along; one that would start a line of its own does not.
    Ref<WWW::HeaderDictionary> headers = WWW::HeaderDictionary::New();
    // One header that should arrive, one whose value holds a line break, and one that tries to
    // replace the header the engine sets itself.
    headers->Set(T("X-Token"), T("t"));
    headers->Set(T("X-Evil"), T("1\r\nX-Injected: 2"));
    headers->Set(T("X-Mirel-Version"), T("forged"));
    // Capturing starts after the first request, so the message about the line break belongs to the
    // second.
    LogCapture log;
    Ref<WWW> custom = Wait(SR::New<WWW>(T(server.BaseUrl() + "/echo"), Bytes("raw"), headers));
    EXPECT_EQ(Utf8(custom->get_text()), "POST:raw");
    EXPECT_NE(log.Text().find("'X-Evil' holds a line break"), std::string::npos) << log.Text();

    // The server lists requests as they came: index 0 is the form, index 1 the raw body. The size
    // is asserted first because both are indexed below.
    const std::vector<LoopbackHttpServer::Request> received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    // FindHeader gives a null pointer for a missing header, so this is asserted before the pointer
    // is followed.
    ASSERT_NE(received[0].FindHeader("Content-Type"), nullptr);
    EXPECT_EQ(*received[0].FindHeader("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_NE(received[0].FindHeader("X-Mirel-Version"), nullptr);
    EXPECT_FALSE(received[0].FindHeader("X-Mirel-Version")->empty());
    EXPECT_EQ(*received[1].FindHeader("X-Token"), "t");
    // Both requests carry the same version although the second one asked for "forged", so the
    // engine's value wins.
    EXPECT_EQ(*received[1].FindHeader("X-Mirel-Version"), *received[0].FindHeader("X-Mirel-Version"));
    // The header with the line break is left out whole, and the line hidden in its value does not
    // show up as a header either.
    EXPECT_EQ(received[1].FindHeader("X-Evil"), nullptr);
    EXPECT_EQ(received[1].FindHeader("X-Injected"), nullptr);
    request->Dispose();
    custom->Dispose();
}

TEST_F(WebFormRequests, ReadTheTextInTheCharsetTheResponseNames)
{
    Ref<WWW> request = Wait(SR::New<WWW>(T(server.BaseUrl() + "/latin")));
    // US-ASCII reads every byte above 0x7F as a question mark.
    EXPECT_EQ(Utf8(request->get_text()), "caf??");
    request->Dispose();
}

TEST_F(WebFormRequests, AFileOrLoopbackRequestOfTextGivesTheQuestionMarkTexture)
{
    std::ofstream(m_Folder + "/not.png", std::ios::binary) << "not a picture";
    Ref<WWW> request = Wait(SR::New<WWW>(T("file://" + m_Folder + "/not.png")));
    // A file has no response headers; the dictionary is empty, not null.
    EXPECT_EQ(request->get_responseHeaders()->Count(), 0);
    EXPECT_EQ(Utf8(request->get_text()), "not a picture");
    LogCapture log;
    Ref<MirelEngine::Texture2D> texture = request->get_texture();
    ASSERT_FALSE(texture.IsNull());
    // What does not decode loads as the 8 x 8 question-mark picture.
    EXPECT_EQ(texture->get_width(), 8);
    // This second call builds a texture of its own, so two objects have to be destroyed below.
    Ref<MirelEngine::Texture2D> unreadable = request->GetTexture(true);
    EXPECT_NE(unreadable.Get(), texture.Get());
    // Textures live until they are destroyed.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(texture.Get()), false);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(unreadable.Get()), false);
    // The priority can still be set on a finished request, as long as it has not been disposed.
    request->set_threadPriority(MirelEngine::ThreadPriority::High);
    request->Dispose();

    // The same for a text body over the network.
    Ref<WWW> loopback = Wait(SR::New<WWW>(T(server.BaseUrl() + "/echo")));
    // Without a form the request is a GET with no body, so the echo ends at the colon.
    EXPECT_EQ(Utf8(loopback->get_text()), "GET:");
    Ref<MirelEngine::Texture2D> fromText = loopback->get_texture();
    ASSERT_FALSE(fromText.IsNull());
    EXPECT_EQ(fromText->get_width(), 8);
    EXPECT_EQ(fromText->get_height(), 8);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(fromText.Get()), false);
    loopback->Dispose();
}

// A request made with a form has to follow the same rule as a plain one: disposing twice is
// allowed, and reading or setting a member afterwards raises.
TEST_F(WebFormRequests, EveryMemberOfADisposedFormRequestRaises)
{
    Ref<WebForm> form = SR::New<WebForm>();
    form->AddField(T("a"), T("b"));
    Ref<WWW> request = Wait(SR::New<WWW>(T("file://" + m_Folder + "/none.txt"), form));
    request->Dispose();
    request->Dispose();
    EXPECT_EQ(Raised([&] { request->get_isDone(); }), kDisposed);
    EXPECT_EQ(Raised([&] { request->get_text(); }), kDisposed);
    EXPECT_EQ(Raised([&] { request->get_responseHeaders(); }), kDisposed);
    EXPECT_EQ(Raised([&] { request->get_uploadProgress(); }), kDisposed);
    EXPECT_EQ(Raised([&] { request->get_texture(); }), kDisposed);
    EXPECT_EQ(Raised([&] { request->set_threadPriority(MirelEngine::ThreadPriority::Low); }), kDisposed);
    // A null form is refused while the request is being created. Just the type is compared, as the
    // message for disposed requests does not apply here.
    EXPECT_EQ(Raised([&] { SR::New<WWW>(T("file:///x"), Ref<WebForm>()); }).first, "NullReferenceException");
}
} // namespace
} // namespace web_form_tests
