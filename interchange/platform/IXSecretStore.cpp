/*
 * Stores, finds and clears FTP passwords through libsecret, filed under server and login. Each
 * operation builds an attribute table and runs a blocking libsecret function inside Patiently,
 * which lends it a cancellable. Errors are freed and not passed on: Store shows a failure as
 * false, Lookup as no value, and Clear not at all.
 */
#include "interchange/platform/IXSecretStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <future>

namespace {
constexpr auto kPatience = std::chrono::seconds(5);

// Built once and kept, so the pointer stays valid for calls on different helper threads. The
// zeroed rest of the attribute array ends the list.
const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.ideora.FtpLogin";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "server";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "login";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// The table holds bare pointers and frees neither keys nor values, so both strings have to outlive
// it. The keys must match the names in Schema.
GHashTable* Attributes(const std::string& server, const std::string& login) {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("server"), const_cast<char*>(server.c_str()));
  g_hash_table_insert(table, const_cast<char*>("login"), const_cast<char*>(login.c_str()));
  return table;
}

// Runs one blocking libsecret call on a helper thread and cancels it when the store does not
// answer in time (a locked keyring that wants a prompt, a bus that hangs).
template <typename Call>
auto Patiently(Call call) {
  GCancellable* cancel = g_cancellable_new();
  // Without launch::async the call could be deferred; wait_for would then not report ready, and
  // the call would be cancelled before it began.
  auto result = std::async(std::launch::async, [&call, cancel] { return call(cancel); });
  if (result.wait_for(kPatience) != std::future_status::ready) g_cancellable_cancel(cancel);
  // Even after a cancel this waits for the helper thread to finish. The call captured by reference
  // is thus still there while it runs, and the cancellable is released only afterwards.
  auto value = result.get();
  g_object_unref(cancel);
  return value;
}
}  // namespace

bool IXSecretStore::Store(const std::string& server, const std::string& login,
                          const std::string& password) {
  return Patiently([&](GCancellable* cancel) {
    GHashTable* attributes = Attributes(server, login);
    GError* error = nullptr;
    const std::string label = "Ideora FTP login " + login + " at " + server;
    const gboolean ok =
        secret_password_storev_sync(Schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                    password.c_str(), cancel, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) g_error_free(error);
    return ok == TRUE;
  });
}

std::optional<std::string> IXSecretStore::Lookup(const std::string& server,
                                                 const std::string& login) {
  return Patiently([&](GCancellable* cancel) -> std::optional<std::string> {
    GHashTable* attributes = Attributes(server, login);
    GError* error = nullptr;
    gchar* found = secret_password_lookupv_sync(Schema(), attributes, cancel, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) g_error_free(error);
    // Null stands both for no such password and for a failed or cancelled call.
    if (found == nullptr) return std::nullopt;
    std::string password(found);
    secret_password_free(found);
    return password;
  });
}

void IXSecretStore::Clear(const std::string& server, const std::string& login) {
  Patiently([&](GCancellable* cancel) {
    GHashTable* attributes = Attributes(server, login);
    GError* error = nullptr;
    secret_password_clearv_sync(Schema(), attributes, cancel, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) g_error_free(error);
    // Patiently has to have a value to hand back; this one says nothing about the outcome.
    return true;
  });
}
