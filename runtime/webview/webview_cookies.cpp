// Cookie operations. WebKit answers them asynchronously; the layer waits by
// running GTK iterations until the answer is there (a caller on the main
// thread needs its answer). Events that arrive meanwhile are handled by GTK,
// and the runtime's loop picks its own queue up again afterwards. Across the
// wait nothing here touches the webview: the cookie manager is held, and the
// answer is shared with the callback.
#include <libsoup/soup.h>

#include "runtime/glib/boxed_ptr.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

using SoupCookiePtr = glib::BoxedPtr<SoupCookie, soup_cookie_free>;

// Filled by the asynchronous callback; shared so that it outlives whichever side ends first.
template <class T>
struct Answer {
  // Empty means "still waiting". Success and failure must both fill it, because wait_for has no
  // other way to end.
  std::optional<RuntimeResult<T>> result;
};

// Blocks by running the main loop one iteration at a time, so it must run on the thread that owns
// that loop, and other handlers may run before it returns. There is no timeout. The result is
// moved out, so an answer can be waited for once.
template <class T>
RuntimeResult<T> wait_for(const std::shared_ptr<Answer<T>>& answer) {
  while (!answer->result) gtk_main_iteration();
  return std::move(*answer->result);
}

// The fallback text covers a null error, so a message is available either way.
RuntimeError cookie_error(const GError* error) {
  return RuntimeError{error ? error->message : "cookie operation failed"};
}

// Copies each field into the result, so the caller may free the SoupCookie straight afterwards. A
// missing domain or path becomes an empty string.
Cookie from_soup(SoupCookie* cookie) {
  Cookie result;
  result.name = soup_cookie_get_name(cookie);
  result.value = soup_cookie_get_value(cookie);
  const char* domain = soup_cookie_get_domain(cookie);
  result.domain = domain ? domain : "";
  const char* path = soup_cookie_get_path(cookie);
  result.path = path ? path : "";
  // A session cookie has no expiry date, and `expires` then stays unset instead of becoming 0,
  // which would mean 1970.
  if (GDateTime* expires = soup_cookie_get_expires(cookie)) result.expires = g_date_time_to_unix(expires);
  result.secure = soup_cookie_get_secure(cookie);
  result.http_only = soup_cookie_get_http_only(cookie);
  switch (soup_cookie_get_same_site_policy(cookie)) {
    case SOUP_SAME_SITE_POLICY_NONE: result.same_site = SameSite::None; break;
    case SOUP_SAME_SITE_POLICY_LAX: result.same_site = SameSite::Lax; break;
    case SOUP_SAME_SITE_POLICY_STRICT: result.same_site = SameSite::Strict; break;
  }
  return result;
}

// The inverse of from_soup. The max-age of -1 creates a session cookie, so a cookie without
// `expires` needs nothing more, and one with it gets its absolute date below.
SoupCookiePtr to_soup(const Cookie& cookie) {
  SoupCookiePtr result(
      soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(), cookie.path.c_str(), -1));
  if (cookie.expires) {
    GDateTime* expires = g_date_time_new_from_unix_utc(*cookie.expires);
    // GLib returns null for a timestamp outside the years it can represent; the cookie then
    // remains a session cookie.
    if (expires) {
      soup_cookie_set_expires(result.get(), expires);
      g_date_time_unref(expires);
    }
  }
  soup_cookie_set_secure(result.get(), cookie.secure);
  soup_cookie_set_http_only(result.get(), cookie.http_only);
  // An unset policy leaves the one libsoup gave the new cookie.
  if (cookie.same_site) {
    switch (*cookie.same_site) {
      case SameSite::None: soup_cookie_set_same_site_policy(result.get(), SOUP_SAME_SITE_POLICY_NONE); break;
      case SameSite::Lax: soup_cookie_set_same_site_policy(result.get(), SOUP_SAME_SITE_POLICY_LAX); break;
      case SameSite::Strict: soup_cookie_set_same_site_policy(result.get(), SOUP_SAME_SITE_POLICY_STRICT); break;
    }
  }
  return result;
}

using CookieList = std::vector<Cookie>;

// Completion callback for the calls that return a list. `Finish` is a template argument because
// the two getters differ only in their finish function, and each instantiation still has the plain
// signature GIO expects.
template <GList* (*Finish)(WebKitCookieManager*, GAsyncResult*, GError**)>
void on_cookie_list(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the heap-allocated pointer made by hold, so both the early return and the normal
  // end release this side's share.
  std::unique_ptr<std::shared_ptr<Answer<CookieList>>> answer(static_cast<std::shared_ptr<Answer<CookieList>>*>(data));
  auto* manager = WEBKIT_COOKIE_MANAGER(source);
  glib::GErrorPtr error;
  GList* cookies = Finish(manager, result, glib::GErrorOut(error));
  // The error decides, not the list: an empty GList is a null pointer, so null without an error is
  // a valid answer with no cookies.
  if (error) {
    (*answer)->result = std::unexpected(cookie_error(error.get()));
    return;
  }
  CookieList list;
  for (GList* item = cookies; item; item = item->next) list.push_back(from_soup(static_cast<SoupCookie*>(item->data)));
  // The finish call hands over both the list and its cookies. They are freed only now, after
  // from_soup has copied each one.
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  (*answer)->result = std::move(list);
}

// Completion callback for add and delete. The boolean from `Finish` is ignored because a failure
// also sets the error, which carries the message.
template <gboolean (*Finish)(WebKitCookieManager*, GAsyncResult*, GError**)>
void on_cookie_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Answer<void>>> answer(static_cast<std::shared_ptr<Answer<void>>*>(data));
  glib::GErrorPtr error;
  Finish(WEBKIT_COOKIE_MANAGER(source), result, glib::GErrorOut(error));
  if (error) {
    (*answer)->result = std::unexpected(cookie_error(error.get()));
  } else {
    (*answer)->result = RuntimeResult<void>{};
  }
}

// Puts a second shared owner of the answer on the heap, so that it can travel through a C
// user-data pointer. Exactly one callback must take it back; without that it leaks, and a second
// one would free it twice.
template <class T>
gpointer hold(const std::shared_ptr<Answer<T>>& answer) {
  return new std::shared_ptr<Answer<T>>(answer);
}

// The webview's cookie manager with the data manager that owns it, both held
// until the answer arrives, whatever happens to the webview meanwhile.
struct HeldCookieManager {
  // Declared before `cookies` so that it is destroyed after it: members go in reverse order, and
  // the owner must outlast its cookie manager.
  glib::GObjectPtr<WebKitWebsiteDataManager> data;
  glib::GObjectPtr<WebKitCookieManager> cookies;
  WebKitCookieManager* get() const { return cookies.get(); }
};

// Both getters return borrowed pointers, so each object gets a reference of its own here.
HeldCookieManager cookie_manager(WebKitWebView* view) {
  WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(view);
  return {glib::retain_gobject(data), glib::retain_gobject(webkit_website_data_manager_get_cookie_manager(data))};
}

RuntimeError gone() { return RuntimeError{"the webview has been closed"}; }

}  // namespace

RuntimeResult<std::vector<Cookie>> NativeWebview::cookies_for_url(const std::string& url) {
  // This check comes before webview() is used and before an answer exists, so a closed webview
  // fails at once instead of entering the wait.
  if (!alive()) return std::unexpected(gone());
  auto answer = std::make_shared<Answer<CookieList>>();
  auto manager = cookie_manager(webview());
  // No cancellable is passed, so closing the webview does not cancel the request; the wait ends
  // when the callback delivers a result or an error.
  webkit_cookie_manager_get_cookies(manager.get(), url.c_str(), nullptr,
                                    on_cookie_list<webkit_cookie_manager_get_cookies_finish>, hold(answer));
  return wait_for(answer);
}

RuntimeResult<std::vector<Cookie>> NativeWebview::cookies() {
  if (!alive()) return std::unexpected(gone());
  auto answer = std::make_shared<Answer<CookieList>>();
  auto manager = cookie_manager(webview());
  webkit_cookie_manager_get_all_cookies(manager.get(), nullptr,
                                        on_cookie_list<webkit_cookie_manager_get_all_cookies_finish>, hold(answer));
  return wait_for(answer);
}

RuntimeResult<void> NativeWebview::set_cookie(const Cookie& cookie) {
  if (!alive()) return std::unexpected(gone());
  auto answer = std::make_shared<Answer<void>>();
  // The converted cookie is a local that lives until wait_for has returned, so it stays valid for
  // the whole request.
  auto soup = to_soup(cookie);
  auto manager = cookie_manager(webview());
  webkit_cookie_manager_add_cookie(manager.get(), soup.get(), nullptr,
                                   on_cookie_done<webkit_cookie_manager_add_cookie_finish>, hold(answer));
  return wait_for(answer);
}

RuntimeResult<void> NativeWebview::delete_cookie(const Cookie& cookie) {
  if (!alive()) return std::unexpected(gone());
  auto answer = std::make_shared<Answer<void>>();
  auto soup = to_soup(cookie);
  auto manager = cookie_manager(webview());
  webkit_cookie_manager_delete_cookie(manager.get(), soup.get(), nullptr,
                                      on_cookie_done<webkit_cookie_manager_delete_cookie_finish>, hold(answer));
  return wait_for(answer);
}

}  // namespace veloro::runtime
