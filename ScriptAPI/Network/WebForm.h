#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.WebForm: the body of a POST request built from named fields, with the one header
// that goes with it. Text fields alone make an application/x-www-form-urlencoded body; the first
// binary field switches the whole form to multipart/form-data with the form's boundary. In a
// multipart body a field or file name that is not plain printable ASCII, or that holds the
// encoded-word opening "=?", a double quote or a backslash, is sent as an RFC 2047 encoded word, so
// no name can end its quoted parameter. Fields are only appended; the headers and the body are
// built afresh from them on every call. Pure managed code.
namespace MirelEngine
{

class WebForm final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WebForm, System::Object, "MirelEngine", "WebForm")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
    using HeaderDictionary = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    template <class T>
    using List = System::Collections::Generic::List<T>;

    static constexpr int32_t kBoundaryLength = 40;

    // Empty, with a boundary of 40 digits and letters drawn from the engine's shared random state.
    WebForm();

    void AddField(Ref<System::String> fieldName, Ref<System::String> value);
    // A null value raises ArgumentNullException and adds nothing.
    void AddField(Ref<System::String> fieldName, Ref<System::String> value, Ref<System::Text::Encoding> encoding);
    void AddField(Ref<System::String> fieldName, int32_t value);
    void AddBinaryData(Ref<System::String> fieldName, Ref<ByteArray> contents, Ref<System::String> fileName);
    // Switches the form to multipart even when the data is refused: null data raises
    // NullReferenceException and adds nothing. The array itself is kept, not a copy.
    void AddBinaryData(Ref<System::String> fieldName, Ref<ByteArray> contents, Ref<System::String> fileName,
                       Ref<System::String> mimeType);

    // One entry: "Content-Type" with the form's type.
    Ref<HeaderDictionary> BuildHeaders();
    Ref<ByteArray> BuildBody();
    Ref<HeaderDictionary> get_headers() { return BuildHeaders(); }
    Ref<ByteArray> get_data() { return BuildBody(); }

    MIREL_METHOD_SIG(AddField, void (WebForm::*)(Ref<System::String>, Ref<System::String>))
    MIREL_METHOD_SIG(AddField, void (WebForm::*)(Ref<System::String>, Ref<System::String>, Ref<System::Text::Encoding>))
    MIREL_METHOD_SIG(AddField, void (WebForm::*)(Ref<System::String>, int32_t))
    MIREL_METHOD_SIG(AddBinaryData, void (WebForm::*)(Ref<System::String>, Ref<ByteArray>, Ref<System::String>))
    MIREL_METHOD_SIG(AddBinaryData,
                     void (WebForm::*)(Ref<System::String>, Ref<ByteArray>, Ref<System::String>, Ref<System::String>))
    MIREL_METHOD(BuildHeaders)
    MIREL_METHOD(BuildBody)
    MIREL_METHOD(get_headers)
    MIREL_METHOD(get_data)

    MIREL_FIELD_F(Ref<List<Ref<ByteArray>>>, fieldData, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Ref<System::String>>>, fieldNames, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Ref<System::String>>>, fileNames, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<Ref<System::String>>>, contentTypes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ByteArray>, boundary, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, hasBinaryData, Mirel::ScriptRuntime::kFieldPrivate) = false;

private:
    Ref<ByteArray> BuildUrlEncodedBody();
    Ref<ByteArray> BuildMultipartBody();
};

} // namespace MirelEngine
