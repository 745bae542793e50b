// cuebatch.exe's version resource, read as Explorer reads it for Properties: the version, the
// names and the licence.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cuebatch::testing {
namespace {

std::wstring Wide(std::string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
  return narrow;
}

TEST(VersionResourceTest, NamesTheVersionAndTheLicence) {
  const std::wstring program = std::filesystem::path(CUEBATCH_BINARY).wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "no version resource";
  std::vector<char> data(size);
  ASSERT_NE(GetFileVersionInfoW(program.c_str(), 0, size, data.data()), 0);

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_NE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length), 0);
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(version, CUEBATCH_VERSION);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const struct {
    const char* name;
    std::wstring value;
  } strings[] = {
      {"ProductName", L"Cuebatch"},
      {"ProductVersion", Wide(CUEBATCH_VERSION)},
      {"FileVersion", Wide(CUEBATCH_VERSION)},
      {"OriginalFilename", L"cuebatch.exe"},
      {"FileDescription", L"Cuebatch, a full-screen text-mode event launcher"},
  };
  for (const auto& s : strings) {
    wchar_t* value = nullptr;
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + Wide(s.name);
    ASSERT_NE(VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length),
              0)
        << s.name;
    EXPECT_EQ(std::wstring(value), s.value) << s.name;
  }
  // The copyright line of LICENSE, and the licence as the program's screens name it.
  wchar_t* rights = nullptr;
  ASSERT_NE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright",
                           reinterpret_cast<void**>(&rights), &length),
            0);
  const std::wstring text(rights);
  EXPECT_EQ(text.rfind(L"Copyright (c) ", 0), 0u) << Narrow(text);
  for (const wchar_t* part : {L" The Cuebatch authors.", L"distributed under the MIT licence."}) {
    EXPECT_NE(text.find(part), std::wstring::npos) << Narrow(text);
  }
}

}  // namespace
}  // namespace cuebatch::testing
