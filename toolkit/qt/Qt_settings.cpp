// The Qt backend's settings store, over QSettings in its native format.

#include "toolkit/Settings_store.h"

#include <utility>

#include <QSettings>
#include <QString>

namespace toolkit {

namespace {

// The folder that holds the settings instead of the user's own; empty: none.
QString settingsRoot;

QString toQString(const std::string& text) { return QString::fromStdString(text); }

// The key of name in section.
QString keyOf(const std::string& section, const std::string& name) {
  // The slash makes section a QSettings group: "Window" and "Left" give "Window/Left", stored in
  // an INI file as Left under [Window].
  return toQString(section + "/" + name);
}

// The settings of program, where the stores keep them.
QSettings settingsOf(const std::string& program) {
  // QSettings can be neither copied nor moved, so each return must build the object directly in
  // the caller's place.
  if (!settingsRoot.isEmpty()) {
    // With the root "/tmp/x", program "demo" is kept in "/tmp/x/demo.conf".
    return QSettings(settingsRoot + "/" + toQString(program) + ".conf", QSettings::IniFormat);
  }
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, toQString(program),
                   toQString(program));
}

} // namespace

TSettingsStore::TSettingsStore(std::string programName, std::string sectionName)
    : program(std::move(programName)), section(std::move(sectionName)) {}

bool TSettingsStore::ReadBool(const std::string& name, bool fallback) const {
  const QVariant value = settingsOf(program).value(keyOf(section, name));
  // Only a missing key gives the fallback. A value read back as text is false when it is empty,
  // "0" or "false", and true otherwise.
  return value.isValid() ? value.toBool() : fallback;
}

std::string TSettingsStore::ReadString(const std::string& name,
                                       const std::string& fallback) const {
  const QVariant value = settingsOf(program).value(keyOf(section, name));
  // A stored empty string is still a valid value, so it is returned rather than the fallback.
  return value.isValid() ? value.toString().toStdString() : fallback;
}

int TSettingsStore::ReadInteger(const std::string& name, int fallback) const {
  const QVariant value = settingsOf(program).value(keyOf(section, name));
  bool isNumber = false;
  const int number = value.toInt(&isNumber);
  // A missing key and text that is no int, such as "12abc", both leave isNumber false; a stored 0
  // is returned as 0.
  return isNumber ? number : fallback;
}

void TSettingsStore::WriteBool(const std::string& name, bool value) {
  QSettings settings = settingsOf(program);
  settings.setValue(keyOf(section, name), value);
  settings.sync();
}

void TSettingsStore::WriteString(const std::string& name, const std::string& value) {
  QSettings settings = settingsOf(program);
  settings.setValue(keyOf(section, name), toQString(value));
  settings.sync();
}

void TSettingsStore::WriteInteger(const std::string& name, int value) {
  QSettings settings = settingsOf(program);
  settings.setValue(keyOf(section, name), value);
  settings.sync();
}

// Stores that already exist follow the new root from their next read or write, since each call
// opens its settings afresh.
void setSettingsRoot(const std::string& root) { settingsRoot = toQString(root); }

} // namespace toolkit
