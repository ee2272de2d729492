// The application manifest in the built stub and uninstaller, read from each file as data and
// parsed with the system's XML reader. Windows refuses to start a program whose manifest is not
// well-formed, and it ignores a setting outside its namespace, so elements are found by path and
// namespace.
#include <initguid.h>  // defines IID_IXmlReader here
#include <windows.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/windows_driver/driver.h"

namespace {

// One element, flattened: the path lets find match an element's place in the document without
// keeping a tree, e.g. "assembly/trustInfo/security".
struct Element {
    std::wstring path;  // local names from the root, joined by '/'
    std::wstring name_space;
    std::map<std::wstring, std::wstring> attributes;
    std::wstring text;
};

// The manifest of the program that the environment variable `program_variable` names.
std::string program_manifest(const char* program_variable) {
    // Every failure returns an empty string, which SetUp reports as a missing manifest.
    const char* unix_path = getenv(program_variable);
    if (!unix_path) return {};
    // Loading as a data file maps the program without running any of its code, so its resources
    // can be read as plain bytes.
    HMODULE program = LoadLibraryExA(windows_path_of_unix(unix_path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!program) return {};
    HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    HGLOBAL data = resource ? LoadResource(program, resource) : nullptr;
    std::string bytes;
    // The bytes are copied before FreeLibrary, because the resource memory belongs to the mapped
    // module.
    if (data) bytes.assign(static_cast<const char*>(LockResource(data)), SizeofResource(program, resource));
    FreeLibrary(program);
    return bytes;
}

// Every element in document order; empty when the bytes are not well-formed XML.
std::vector<Element> parse(const std::string& xml) {
    // mingw has no import library for xmllite.dll.
    auto create_reader = reinterpret_cast<decltype(&CreateXmlReader)>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("xmllite.dll"), "CreateXmlReader")));
    IXmlReader* reader = nullptr;
    // If the function is missing or creation fails, the empty result makes SetUp report the
    // manifest as not well-formed.
    if (!create_reader || FAILED(create_reader(IID_IXmlReader, reinterpret_cast<void**>(&reader), nullptr))) return {};
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), UINT(xml.size()));
    reader->SetInput(stream);

    std::vector<Element> elements;
    // A stack of indices into elements for the elements still open; it holds indices rather than
    // pointers because push_back may reallocate.
    std::vector<size_t> open;
    XmlNodeType type;
    HRESULT status;
    const WCHAR* text;
    while ((status = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_Element) {
            Element element;
            reader->GetLocalName(&text, nullptr);
            // The parent is the top of the stack: inside "assembly/trustInfo", a security element
            // gets "assembly/trustInfo/security".
            element.path = (open.empty() ? L"" : elements[open.back()].path + L"/") + text;
            reader->GetNamespaceUri(&text, nullptr);
            element.name_space = text;
            // A self-closing element such as <requestedExecutionLevel .../> produces no EndElement
            // node, so it is never pushed; pushing it would leave the stack one deeper than the
            // document.
            bool has_content = !reader->IsEmptyElement();
            for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK; more = reader->MoveToNextAttribute()) {
                const WCHAR* value;
                reader->GetLocalName(&text, nullptr);
                reader->GetValue(&value, nullptr);
                // Attributes are keyed by local name only, so any prefix or attribute namespace is
                // dropped.
                element.attributes[text] = value;
            }
            elements.push_back(element);
            if (has_content) open.push_back(elements.size() - 1);
        } else if (type == XmlNodeType_EndElement) {
            open.pop_back();
        } else if (type == XmlNodeType_Text && !open.empty()) {
            reader->GetValue(&text, nullptr);
            elements[open.back()].text += text;
        }
    }
    reader->Release();
    stream->Release();
    // Read returns S_FALSE only at a clean end of input; any error status clears the list, so an
    // empty result alone signals bad XML.
    if (status != S_FALSE) elements.clear();
    return elements;
}

// Each parameter names the environment variable that names a program.
class ManifestTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string xml = program_manifest(GetParam());
        ASSERT_FALSE(xml.empty()) << "the program in " << GetParam() << " has no RT_MANIFEST resource 1";
        elements = parse(xml);
        ASSERT_FALSE(elements.empty()) << "the manifest is not well-formed:\n" << xml;
    }

    // Matching the namespace as well as the path means an element in the wrong namespace is not
    // found, just as Windows ignores such a setting.
    std::vector<const Element*> find(const std::wstring& path, const std::wstring& name_space) const {
        std::vector<const Element*> found;
        for (const Element& element : elements)
            if (element.path == path && element.name_space == name_space) found.push_back(&element);
        return found;
    }

    std::vector<Element> elements;
};

TEST_P(ManifestTest, IsAnAssembly) {
    ASSERT_EQ(find(L"assembly", L"urn:schemas-microsoft-com:asm.v1").size(), 1u);
    // elements[0] is the root because elements are kept in document order; operator[] adds an
    // empty value for a missing attribute, so that case fails the comparison instead of throwing.
    EXPECT_EQ(elements[0].attributes[L"manifestVersion"], L"1.0");
}

TEST_P(ManifestTest, AsksForAdministratorRights) {
    auto levels = find(L"assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel",
                       L"urn:schemas-microsoft-com:asm.v3");
    ASSERT_EQ(levels.size(), 1u);
    // at() throws when the attribute is missing, which fails the test.
    EXPECT_EQ(levels[0]->attributes.at(L"level"), L"requireAdministrator");
    EXPECT_EQ(levels[0]->attributes.at(L"uiAccess"), L"false");
}

TEST_P(ManifestTest, NamesWindows7To11) {
    std::set<std::wstring> ids;
    for (const Element* os :
         find(L"assembly/compatibility/application/supportedOS", L"urn:schemas-microsoft-com:compatibility.v1")) {
        std::wstring id = os->attributes.at(L"Id");
        // Lower-casing lets a GUID written in either case match the lower-case set below.
        CharLowerW(id.data());
        ids.insert(id);
    }
    EXPECT_EQ(ids, (std::set<std::wstring>{
                       L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                       L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                       L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                       L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
                   }));
}

TEST_P(ManifestTest, IsLongPathAware) {
    auto settings = find(L"assembly/application/windowsSettings/longPathAware",
                         L"http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]->text, L"true");
}

INSTANTIATE_TEST_SUITE_P(Programs, ManifestTest, testing::Values("CASKEREL_STUB", "CASKEREL_UNINSTALLER"),
                         [](const auto& info) {
                             // Gives each instance a readable name instead of the variable's name.
                             return std::string(info.param) == "CASKEREL_STUB" ? "Stub" : "Uninstaller";
                         });

}  // namespace
