// The Win32 backend's settings store, over the registry of the user:
// HKEY_CURRENT_USER\Software\PROGRAM\SECTION, bools as DWORD values 0 and 1,
// whole numbers as DWORD values, strings as REG_SZ values.

#include "toolkit/Settings_store.h"

#include <optional>
#include <utility>

#include "toolkit/win32/Win32_toolkit.h"

namespace toolkit {

namespace {

// The key under HKEY_CURRENT_USER that holds every program's settings.
constexpr const char* defaultRoot = "Software";
std::string settingsRoot = defaultRoot;

// The key of section of program's settings, below HKEY_CURRENT_USER.
std::wstring keyOf(const std::string& program, const std::string& section) {
  return wideText(settingsRoot + "\\" + program + "\\" + section);
}

// The DWORD value name of the key; nothing when there is none.
std::optional<DWORD> readNumber(const std::wstring& key, const std::string& name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), wideText(name).c_str(), RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// The REG_SZ value name of the key; nothing when there is none.
std::optional<std::wstring> readText(const std::wstring& key, const std::string& name) {
  const std::wstring value = wideText(name);
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                   text.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(text.find(L'\0'));
  return text;
}

// Writes the value name of the key, making the key when it is not there.
void writeValue(const std::wstring& key, const std::string& name, DWORD type, const void* data,
                DWORD size) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(handle, wideText(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
}

} // namespace

TSettingsStore::TSettingsStore(std::string programName, std::string sectionName)
    : program(std::move(programName)), section(std::move(sectionName)) {}

bool TSettingsStore::ReadBool(const std::string& name, bool fallback) const {
  const auto value = readNumber(keyOf(program, section), name);
  return value ? *value != 0 : fallback;
}

std::string TSettingsStore::ReadString(const std::string& name,
                                       const std::string& fallback) const {
  const auto value = readText(keyOf(program, section), name);
  return value ? utf8Text(*value) : fallback;
}

int TSettingsStore::ReadInteger(const std::string& name, int fallback) const {
  const auto value = readNumber(keyOf(program, section), name);
  return value ? static_cast<int>(*value) : fallback;
}

void TSettingsStore::WriteBool(const std::string& name, bool value) {
  const DWORD data = value ? 1 : 0;
  writeValue(keyOf(program, section), name, REG_DWORD, &data, sizeof(data));
}

void TSettingsStore::WriteString(const std::string& name, const std::string& value) {
  const std::wstring data = wideText(value);
  writeValue(keyOf(program, section), name, REG_SZ, data.c_str(),
             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

void TSettingsStore::WriteInteger(const std::string& name, int value) {
  const auto data = static_cast<DWORD>(value);
  writeValue(keyOf(program, section), name, REG_DWORD, &data, sizeof(data));
}

void setSettingsRoot(const std::string& root) { settingsRoot = root.empty() ? defaultRoot : root; }

} // namespace toolkit
