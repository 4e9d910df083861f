#pragma once
// Per-user settings: application "Zelmora_CD_DVD", section "Configurações".
// Tests point the store at a file of their own with setSettingsFile().

#include <QString>

namespace zel::settings {

inline constexpr const char *kRedeLocal = "RedeLocal";
inline constexpr const char *kEmRede = "EmRede";
inline constexpr const char *kSenhaBanco = "SenhaBanco";
inline constexpr const char *kSemRede = "SemRede";

QString value(const QString &key, const QString &defaultValue);
void setValue(const QString &key, const QString &value);

// An INI file that replaces the user's settings store; empty restores it.
void setSettingsFile(const QString &path);

}  // namespace zel::settings

namespace zel {

// The program's folder, where dados.mde and fundo.gif lie: the executable's
// folder unless a test set another one.
QString programFolder();
void setProgramFolder(const QString &folder);
// A file of the program's folder, with the platform's separators.
QString programFile(const QString &name);

}  // namespace zel

namespace zel {
// Registers the program's embedded resources (schema, pictures); safe to call many times.
void initResources();
}  // namespace zel
