// The application manifest in nyvel.exe: the very file of the source tree,
// with the content the process needs, as an XML reader and as the system's
// activation context read it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "expected_manifest.h"
#include "tests/image/pe_file.h"
#include "tests/image/resource_module.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The reader reports each element's namespace in braces, and the expected element strings are
// built from these URIs. An element that lands in any other namespace therefore no longer matches.
constexpr wchar_t kAsmV1[] = L"urn:schemas-microsoft-com:asm.v1";
constexpr wchar_t kAsmV3[] = L"urn:schemas-microsoft-com:asm.v3";
constexpr wchar_t kCompatibility[] =
    L"urn:schemas-microsoft-com:compatibility.v1";
// This namespace is also handed to QueryActCtxSettingsW as the settings namespace, so both tests
// look for dpiAwareness in the same place.
constexpr wchar_t kWindowsSettings2016[] =
    L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// Each wide character is truncated to one char, so characters below 128 come through unchanged.
// The names, namespaces and values compared here are all ASCII, which lets them be compared with
// plain std::string.
std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

// What an XML reader found: the declaration's attributes, and each element
// as "path {namespace} name=value ... "text"" in document order.
struct XmlContent {
  std::vector<std::string> declaration;
  // Text is appended to the entry of the element that encloses it, so an entry is complete only
  // once that element has ended.
  std::vector<std::string> elements;
};

// Reads |bytes| with the system's XmlLite, which resolves namespaces.
std::optional<std::string> ReadXml(const std::vector<uint8_t>& bytes,
                                   XmlContent* content) {
  // XmlLite is used through this module and its CreateXmlReader export. A missing DLL or export
  // comes back as a message rather than a reader.
  HMODULE xmllite = LoadLibraryW(L"xmllite.dll");
  if (!xmllite) return "no xmllite.dll";
  auto create = reinterpret_cast<decltype(&CreateXmlReader)>(
      reinterpret_cast<void*>(GetProcAddress(xmllite, "CreateXmlReader")));
  IXmlReader* reader = nullptr;
  if (!create || FAILED(create(__uuidof(IXmlReader),
                               reinterpret_cast<void**>(&reader), nullptr))) {
    return "no XML reader";
  }
  // The reader takes its input from a memory stream made from |bytes|. The reader, the stream and
  // the module are all released before returning.
  IStream* stream =
      SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  reader->SetInput(stream);

  // Gives the attributes of the node the reader is on as sorted "qualifiedname=value" strings.
  // With skip_namespace_declarations set, any name starting with "xmlns" (both xmlns and
  // xmlns:prefix) is dropped, since the namespace already shows in braces. For example,
  // <dpiAwareness xmlns="..."> yields no attributes.
  auto attributes = [&](bool skip_namespace_declarations) {
    std::vector<std::string> found;
    for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK;
         more = reader->MoveToNextAttribute()) {
      const wchar_t *name, *value;
      reader->GetQualifiedName(&name, nullptr);
      reader->GetValue(&value, nullptr);
      if (skip_namespace_declarations &&
          std::wstring(name).rfind(L"xmlns", 0) == 0) {
        continue;
      }
      found.push_back(Narrow(name) + "=" + Narrow(value));
    }
    std::sort(found.begin(), found.end());  // Attribute order means nothing.
    return found;
  };

  std::optional<std::string> error;
  // path holds the slash-joined path of each element still open, so path.back() is the innermost
  // parent. open runs parallel to it and holds the index of that element's entry in
  // content->elements.
  std::vector<std::wstring> path;
  std::vector<size_t> open;  // Indices of the elements not yet closed.
  XmlNodeType type;
  HRESULT result;
  // Read returns S_OK for each node and S_FALSE at the end of input. A failing HRESULT also ends
  // the loop and is reported below.
  while ((result = reader->Read(&type)) == S_OK) {
    if (type == XmlNodeType_XmlDeclaration) {
      content->declaration = attributes(false);
    } else if (type == XmlNodeType_Element) {
      const wchar_t *name, *ns;
      reader->GetLocalName(&name, nullptr);
      reader->GetNamespaceUri(&ns, nullptr);
      // An empty element such as <a/> produces no EndElement node. It is therefore pushed on
      // neither path nor open, which keeps the pops below balanced.
      const bool empty = reader->IsEmptyElement();
      // Builds the element's path; for example, <application> inside <assembly> becomes
      // "assembly/application".
      std::wstring where = path.empty() ? name : path.back() + L"/" + name;
      std::string element = Narrow(where) + " {" + Narrow(ns) + "}";
      for (const auto& attribute : attributes(true)) {
        element += " " + attribute;
      }
      content->elements.push_back(element);
      if (!empty) {
        path.push_back(where);
        open.push_back(content->elements.size() - 1);
      }
    } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA) {
      const wchar_t* text;
      reader->GetValue(&text, nullptr);
      if (open.empty()) {
        error = "text outside the root element";
        break;
      }
      content->elements[open.back()] += " \"" + Narrow(text) + "\"";
    } else if (type == XmlNodeType_EndElement) {
      // Each end tag matches the one push made for its non-empty element, and removes its path and
      // its index together.
      path.pop_back();
      open.pop_back();
    }
  }
  // A break on stray text leaves result at S_OK, so that earlier message is kept.
  if (FAILED(result)) error = "not well-formed XML";
  reader->Release();
  stream->Release();
  FreeLibrary(xmllite);
  return error;
}

class ImageManifest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp stops the test body from running, so every test below starts with
  // manifest_ filled from resource 1 in language 1033.
  void SetUp() override {
    ResourceModule exe(path_);
    auto manifest =
        exe.Bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID, kEnglishUs);
    ASSERT_TRUE(manifest) << "no manifest 1 in language 1033";
    manifest_ = std::move(*manifest);
  }
  const std::wstring path_ = NyvelExePath();
  std::vector<uint8_t> manifest_;
};

// Any byte difference fails this test, including line endings and the byte order mark. The tests
// below show which part of the content differs.
TEST_F(ImageManifest, IsTheSourceFileByteForByte) {
  EXPECT_EQ(manifest_, std::vector<uint8_t>(std::begin(kExpectedManifest),
                                            std::end(kExpectedManifest)));
}

TEST_F(ImageManifest, StartsWithTheByteOrderMarkAndTheDeclaration) {
  // The UTF-8 byte order mark must be followed directly by "<?xml ", with nothing in between.
  const std::string kStart = "\xEF\xBB\xBF<?xml ";
  ASSERT_GE(manifest_.size(), kStart.size());
  EXPECT_EQ(std::string(manifest_.begin(), manifest_.begin() + kStart.size()),
            kStart);
  XmlContent content;
  auto error = ReadXml(manifest_, &content);
  ASSERT_FALSE(error) << *error;
  // attributes() sorts the names, which is why the expected order is alphabetical and not the
  // order in the declaration.
  EXPECT_THAT(content.declaration,
              ElementsAre("encoding=UTF-8", "standalone=yes", "version=1.0"));
}

// Nothing but these elements: no dependent assembly (common controls 6) and
// no older dpiAware beside dpiAwareness. Sibling groups may come in any
// order; the supported systems keep theirs.
TEST_F(ImageManifest, HoldsExactlyTheProcessSettings) {
  XmlContent content;
  auto error = ReadXml(manifest_, &content);
  ASSERT_FALSE(error) << *error;
  // Only the path, meaning the text before the first space, is compared, and the sort is stable.
  // Sibling groups therefore come out in a fixed order, while entries with the same path keep
  // their document order. Example: the four supportedOS entries stay in file order, and
  // "assembly/compatibility..." sorts before "assembly/trustInfo..." wherever each appears.
  std::stable_sort(content.elements.begin(), content.elements.end(),
                   [](const std::string& a, const std::string& b) {
                     return a.substr(0, a.find(' ')) < b.substr(0, b.find(' '));
                   });
  const std::string v1 = " {" + Narrow(kAsmV1) + "}";
  const std::string v3 = " {" + Narrow(kAsmV3) + "}";
  const std::string compatibility = " {" + Narrow(kCompatibility) + "}";
  const std::string os =
      "assembly/compatibility/application/supportedOS" + compatibility + " Id=";
  EXPECT_THAT(content.elements,
              ElementsAreArray({
                  "assembly" + v1 + " manifestVersion=1.0",
                  "assembly/application" + v3,
                  "assembly/application/windowsSettings" + v3,
                  "assembly/application/windowsSettings/dpiAwareness {" +
                      Narrow(kWindowsSettings2016) + "} \"PerMonitorV2\"",
                  "assembly/compatibility" + compatibility,
                  "assembly/compatibility/application" + compatibility,
                  os + "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10
                  os + "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                  os + "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                  os + "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                  "assembly/trustInfo" + v3,
                  "assembly/trustInfo/security" + v3,
                  "assembly/trustInfo/security/requestedPrivileges" + v3,
                  "assembly/trustInfo/security/requestedPrivileges/"
                  "requestedExecutionLevel" +
                      v3 + " level=asInvoker uiAccess=false",
              }));
}

// The system applies the manifest through an activation context made from
// the executable's resource 1; this is what it reads there.
TEST_F(ImageManifest, SystemReadsTheSettingsFromTheExecutable) {
  // ACTCTX_FLAG_RESOURCE_NAME_VALID makes the system read the manifest from resource
  // lpResourceName of the file at lpSource.
  ACTCTXW request = {};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path_.c_str();
  request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
  // The system returns INVALID_HANDLE_VALUE when it rejects the manifest, and GetLastError gives
  // its reason.
  HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE)
      << "the system rejects the manifest: " << GetLastError();

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION run_level = {};
  // The run level comes from requestedExecutionLevel, so level=asInvoker uiAccess=false must read
  // back as ACTCTX_RUN_LEVEL_AS_INVOKER with UiAccess 0.
  ASSERT_TRUE(QueryActCtxW(0, context, nullptr,
                           RunlevelInformationInActivationContext, &run_level,
                           sizeof(run_level), nullptr));
  EXPECT_EQ(run_level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(run_level.UiAccess, 0u);

  // The buffer size is passed in wide characters via std::size, so it is 64 and not 128.
  wchar_t value[64] = {};
  SIZE_T written = 0;
  ASSERT_TRUE(QueryActCtxSettingsW(0, context, kWindowsSettings2016,
                                   L"dpiAwareness", value, std::size(value),
                                   &written))
      << GetLastError();
  EXPECT_STREQ(value, L"PerMonitorV2");
  // Systems that predate dpiAwareness would take the older setting instead.
  EXPECT_FALSE(QueryActCtxSettingsW(
      0, context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
      L"dpiAware", value, std::size(value), &written));

  ReleaseActCtx(context);
}

}  // namespace
