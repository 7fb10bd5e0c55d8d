#pragma once
// Passwords of FTP logins in the desktop's secret store (the Secret Service over D-Bus, drawn
// with libsecret). Every call gives up after a few seconds; when no store answers, nothing is
// kept and the password is asked at each connection.

#include <optional>
#include <string>

namespace IXSecretStore {
// Whether the password was stored.
bool Store(const std::string& server, const std::string& login, const std::string& password);
// The stored password; nothing when there is none or no store answers.
std::optional<std::string> Lookup(const std::string& server, const std::string& login);
void Clear(const std::string& server, const std::string& login);
}  // namespace IXSecretStore
