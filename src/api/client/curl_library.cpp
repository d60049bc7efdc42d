/*
 * Loads libcurl at run time and fills one process-wide table of its entry points. The first call
 * to curl() does the work under a once flag: open the library, resolve the symbols, initialise
 * libcurl, then set up the share. A null easy_init marks failure, with the reason in error, and
 * transport_available reports from that pair. The lock callbacks guard the data that threads share
 * through the share handle.
 */
#include "api/client/curl_library.h"

#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <mutex>
#include <string>

#include "api/client/transport.h"

namespace quarn::api {

namespace {

// One mutex per kind of shared data, so a thread using the name cache does not block one using TLS
// sessions.
std::array<std::mutex, CURL_LOCK_DATA_LAST> g_share_locks;

void share_lock(CURL*, curl_lock_data data, curl_lock_access, void*) {
  g_share_locks[static_cast<std::size_t>(data) % g_share_locks.size()].lock();
}
void share_unlock(CURL*, curl_lock_data data, void*) {
  g_share_locks[static_cast<std::size_t>(data) % g_share_locks.size()].unlock();
}

// F is deduced from the table field, so the symbol is cast to the type declared for it. `err` is
// written only on failure.
template <class F>
bool load_sym(void* lib, const char* name, F& out, std::string& err) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  if (!out) {
    err = std::string("libcurl lacks ") + name;
    return false;
  }
  return true;
}

}  // namespace

const Curl& curl() {
  static Curl c;
  static std::once_flag once;
  // Concurrent first callers wait here until the table is complete. A failed load returns
  // normally, which also uses up the flag, so later calls see the same error and do not try again.
  std::call_once(once, [] {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      c.error = e ? e : "cannot load libcurl.so.4";
      return;
    }
    std::string err;
    // && stops at the first missing symbol, so err names that one, for example "libcurl lacks
    // curl_url".
    bool ok = load_sym(lib, "curl_global_init", c.global_init, err) &&
              load_sym(lib, "curl_easy_init", c.easy_init, err) &&
              load_sym(lib, "curl_easy_setopt", c.easy_setopt, err) &&
              load_sym(lib, "curl_easy_perform", c.easy_perform, err) &&
              load_sym(lib, "curl_easy_getinfo", c.easy_getinfo, err) &&
              load_sym(lib, "curl_easy_cleanup", c.easy_cleanup, err) &&
              load_sym(lib, "curl_easy_reset", c.easy_reset, err) &&
              load_sym(lib, "curl_easy_strerror", c.easy_strerror, err) &&
              load_sym(lib, "curl_slist_append", c.slist_append, err) &&
              load_sym(lib, "curl_slist_free_all", c.slist_free_all, err) &&
              load_sym(lib, "curl_share_init", c.share_init, err) &&
              load_sym(lib, "curl_share_setopt", c.share_setopt, err) && load_sym(lib, "curl_url", c.url_new, err) &&
              load_sym(lib, "curl_url_set", c.url_set, err) && load_sym(lib, "curl_url_get", c.url_get, err) &&
              load_sym(lib, "curl_url_cleanup", c.url_cleanup, err) && load_sym(lib, "curl_free", c.free, err);
    if (!ok) {
      c.error = err;
      // easy_init may already have been resolved when a later symbol was missing; it is cleared
      // because callers test it alone.
      c.easy_init = nullptr;
      return;
    }
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      c.error = "libcurl initialisation failed";
      c.easy_init = nullptr;
      return;
    }
    // Names and TLS sessions are shared by every thread; connections are
    // kept by the thread whose requests made them (see EasyHandle in transport.cpp).
    c.share = c.share_init();
    // A null share is not treated as a failure: easy_init stays set and error stays empty. The
    // lock callbacks are installed before any data is marked as shared.
    if (c.share) {
      c.share_setopt(c.share, CURLSHOPT_LOCKFUNC, share_lock);
      c.share_setopt(c.share, CURLSHOPT_UNLOCKFUNC, share_unlock);
      c.share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      c.share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  });
  return c;
}

bool transport_available(std::string* why) {
  const Curl& c = curl();
  if (c.easy_init) return true;
  // `why` may be null, and it is left untouched when the library is available.
  if (why) *why = c.error;
  return false;
}

}  // namespace quarn::api
