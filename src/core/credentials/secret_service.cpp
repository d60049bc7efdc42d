// Secret Service backend. libsecret (and with it glib) is loaded only when a
// command first touches credentials, so every other command starts without it.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/credentials/store.h"

namespace quarn::core::credentials {
namespace {

// The few glib/libsecret types the calls need, laid out as the C headers do.
struct GError {
  std::uint32_t domain;
  int code;
  // Owned by the GError and released with it, so the text has to be copied out before error_free
  // runs.
  char* message;
};
struct SecretSchemaAttribute {
  const char* name;
  int type;  // SECRET_SCHEMA_ATTRIBUTE_STRING = 0
};
struct SecretSchema {
  const char* name;
  int flags;  // SECRET_SCHEMA_NONE = 0
  // The size is part of the C layout: a shorter array would shift the reserved fields that follow
  // it.
  SecretSchemaAttribute attributes[32];
  int reserved;
  void* reserved1;
  void* reserved2;
  void* reserved3;
  void* reserved4;
  void* reserved5;
  void* reserved6;
  void* reserved7;
};

using LookupFn = char* (*)(const SecretSchema*, void* cancellable, GError** error, ...);
using StoreFn = int (*)(const SecretSchema*, const char* collection, const char* label, const char* password,
                        void* cancellable, GError** error, ...);
using ClearFn = int (*)(const SecretSchema*, void* cancellable, GError** error, ...);
using FreeFn = void (*)(char*);
using ErrorFreeFn = void (*)(GError*);

// When load_error is empty, all five pointers are set; otherwise none of them may be called.
struct Lib {
  LookupFn lookup = nullptr;
  StoreFn store = nullptr;
  ClearFn clear = nullptr;
  FreeFn password_free = nullptr;
  ErrorFreeFn error_free = nullptr;
  std::string load_error;  // non-empty when the library is unusable
};

// The static initialiser runs once, even with concurrent first callers, and its outcome is kept: a
// failed load is not retried in this process. The handle is never closed, because the function
// pointers stay in use.
const Lib& lib() {
  static Lib l = [] {
    Lib out;
    void* h = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      // dlerror may return null, and appending a null pointer to a std::string is undefined.
      const char* e = ::dlerror();
      out.load_error = std::string("无法加载 libsecret：") + (e ? e : "unknown error");
      return out;
    }
    out.lookup = reinterpret_cast<LookupFn>(::dlsym(h, "secret_password_lookup_sync"));
    out.store = reinterpret_cast<StoreFn>(::dlsym(h, "secret_password_store_sync"));
    out.clear = reinterpret_cast<ClearFn>(::dlsym(h, "secret_password_clear_sync"));
    out.password_free = reinterpret_cast<FreeFn>(::dlsym(h, "secret_password_free"));
    // glib comes in as a dependency of libsecret; the handle's lookup scope covers it.
    out.error_free = reinterpret_cast<ErrorFreeFn>(::dlsym(h, "g_error_free"));
    if (!out.lookup || !out.store || !out.clear || !out.password_free || !out.error_free)
      out.load_error = "libsecret 缺少所需的函数";
    return out;
  }();
  return l;
}

// The schema name and both attribute names are part of how entries are found. Changing one would
// leave tokens stored earlier out of reach.
const SecretSchema& schema() {
  static const SecretSchema s = [] {
    SecretSchema x{};
    x.name = "dev.quarn.quarnctl.Token";
    x.flags = 0;
    x.attributes[0] = {"service", 0};
    x.attributes[1] = {"account", 0};
    // A null name ends the attribute list.
    x.attributes[2] = {nullptr, 0};
    return x;
  }();
  return s;
}

// Without a session bus libsecret would try to autolaunch one, which can stall
// or spawn daemons; answer at once instead.
bool have_session_bus() {
  // A variable set to an empty string counts as unset. Only its presence is checked; no connection
  // is tried.
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
    struct stat st {};
    std::string sock = std::string(r) + "/bus";
    // With XDG_RUNTIME_DIR=/run/user/1000 this tests /run/user/1000/bus, and an ordinary file of
    // that name does not count.
    if (::stat(sock.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  }
  return false;
}

// Consumes err, which must not be used afterwards. A null err, or one without a message, gives the
// fallback text.
std::string take_error(const Lib& l, GError* err) {
  std::string msg = err && err->message ? err->message : "Secret Service 调用失败";
  if (err) l.error_free(err);
  return msg;
}

class SecretServiceBackend : public Backend {
 public:
  std::string name() const override { return "Secret Service"; }

  std::expected<std::string, StoreError> get(const std::string& service, const std::string& account) override {
    auto u = usable();
    if (!u) return std::unexpected(u.error());
    const Lib* l = *u;
    GError* err = nullptr;
    // The attributes are variadic name/value pairs, so they must be C strings, match the schema's
    // names and end with a null pointer.
    char* pw = l->lookup(&schema(), nullptr, &err, "service", service.c_str(), "account", account.c_str(), nullptr);
    // The error is tested first because the lookup returns null both on failure and when no entry
    // matches.
    if (err) return std::unexpected(StoreError{StoreError::Kind::Failed, take_error(*l, err)});
    if (!pw) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
    std::string out(pw);
    // The returned string belongs to libsecret and needs its own free function, hence the copy
    // above.
    l->password_free(pw);
    return out;
  }

  std::expected<void, StoreError> set(const std::string& service, const std::string& account,
                                      const std::string& secret) override {
    auto u = usable();
    if (!u) return std::unexpected(u.error());
    const Lib* l = *u;
    GError* err = nullptr;
    // Display text only, such as "svc (bob)" for service "svc" and account "bob"; lookups go by
    // the attributes.
    std::string label = service + " (" + account + ")";
    int ok = l->store(&schema(), nullptr /* default collection */, label.c_str(), secret.c_str(), nullptr, &err,
                      "service", service.c_str(), "account", account.c_str(), nullptr);
    // A zero result without an error still counts as a failure and gets take_error's fallback
    // text.
    if (err || !ok) return std::unexpected(StoreError{StoreError::Kind::Failed, take_error(*l, err)});
    return {};
  }

  std::expected<void, StoreError> remove(const std::string& service, const std::string& account) override {
    auto u = usable();
    if (!u) return std::unexpected(u.error());
    const Lib* l = *u;
    GError* err = nullptr;
    int removed = l->clear(&schema(), nullptr, &err, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (err) return std::unexpected(StoreError{StoreError::Kind::Failed, take_error(*l, err)});
    // Zero without an error means that nothing matched, so removing an absent entry reports
    // NotFound.
    if (!removed) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
    return {};
  }

 private:
  // The bus is checked first, so without one the library is never loaded. That check is repeated
  // on every call, while the load result is remembered. The returned pointer refers to a static
  // and stays valid.
  static std::expected<const Lib*, StoreError> usable() {
    if (!have_session_bus())
      return std::unexpected(StoreError{StoreError::Kind::Failed, "没有可用的 D-Bus 会话，Secret Service 不可用"});
    const Lib& l = lib();
    if (!l.load_error.empty()) return std::unexpected(StoreError{StoreError::Kind::Failed, l.load_error});
    return &l;
  }
};

}  // namespace

std::unique_ptr<Backend> make_secret_service_backend() { return std::make_unique<SecretServiceBackend>(); }

}  // namespace quarn::core::credentials
