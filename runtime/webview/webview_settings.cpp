// The WebKit settings a webview starts with. Only these are changed: the rest
// (hardware acceleration among them) keeps WebKitGTK's defaults.
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

void NativeWebview::apply_settings() {
  WebKitSettings* settings = webkit_web_view_get_settings(webview());
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, attributes_.back_forward_gestures);
  if (attributes_.clipboard) webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  // No user agent restores WebKitGTK's own.
  webkit_settings_set_user_agent(settings, attributes_.user_agent ? attributes_.user_agent->c_str() : nullptr);
  // With developer extras WebKitGTK offers the inspector in the page's context menu.
  if (attributes_.devtools) webkit_settings_set_enable_developer_extras(settings, TRUE);
  if (attributes_.javascript_disabled) webkit_settings_set_enable_javascript(settings, FALSE);
}

}  // namespace veloro::runtime
