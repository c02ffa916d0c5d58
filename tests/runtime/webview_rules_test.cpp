// The webview layer's pure rules: which failed loads count as offline, proxy
// addresses, what a scheme response may carry, download names, the
// automation switch, auto-resize fractions and the side-button script.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "runtime/webview/download_path.hpp"
#include "runtime/webview/load_failure.hpp"
#include "runtime/webview/mouse_buttons.hpp"
#include "runtime/webview/proxy_url.hpp"
#include "runtime/webview/scheme_registration.hpp"
#include "runtime/webview/web_context_store.hpp"
#include "runtime/webview/webview_layout.hpp"

namespace veloro::runtime {
namespace {

TEST(WebviewRules, NetworkFailuresAreTheUnreachableHostCodes) {
  struct Case {
    const char* what;
    GQuark domain;
    int code;
    bool offline;
  };
  const Case cases[] = {
      // Measured on WebKitGTK 2.50: a closed loopback port, an unresolvable host.
      {"connection refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true},
      {"resolver temporarily failing", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, true},
      {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true},
      {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true},
      {"host not found", G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, true},
      {"WebKit transport failure", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true},
      {"load cancelled by WebKit", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},
      {"load cancelled in GIO", G_IO_ERROR, G_IO_ERROR_CANCELLED, false},
      {"unknown protocol", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, false},
      {"missing file", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, false},
      {"TLS certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false},
      {"TLS handshake", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, false},
      {"interrupted by policy", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false},
      {"resolver internal error", G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL, false},
      {"other I/O failure", G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_network_failure(c.domain, c.code), c.offline) << c.what;
}

TEST(WebviewRules, ProxyUrls) {
  struct Case {
    const char* url;
    const char* uri;  // nullptr: "Invalid proxy url"
  };
  const Case cases[] = {
      {"http://proxy.local:3128", "http://proxy.local:3128"},
      {"http://proxy.local", "http://proxy.local"},
      {"http://proxy.local:80", "http://proxy.local"},  // the scheme's default port is no port
      {"socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
      {"SOCKS5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://user:secret@proxy.local:3128/path?q", "http://proxy.local:3128"},
      {"https://proxy.local:3128", nullptr},
      {"socks4://proxy.local:1080", nullptr},
      {"ftp://proxy.local", nullptr},
      {"proxy.local:3128", nullptr},
      {"not a url", nullptr},
      {"http://", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto uri = proxy_uri(c.url);
    if (c.uri) {
      ASSERT_TRUE(uri) << c.url;
      EXPECT_EQ(*uri, c.uri) << c.url;
    } else {
      ASSERT_FALSE(uri) << c.url;
      EXPECT_EQ(uri.error().message, "Invalid proxy url") << c.url;
    }
  }
}

TEST(WebviewRules, ContentTypesArePrintableAsciiOrTab) {
  EXPECT_TRUE(is_valid_content_type("text/html; charset=utf-8"));
  EXPECT_TRUE(is_valid_content_type("text/plain;\tq=1"));
  EXPECT_TRUE(is_valid_content_type(""));
  EXPECT_FALSE(is_valid_content_type("text/pl\xC3\xA9in"));
  EXPECT_FALSE(is_valid_content_type("text/plain\r\nX: 1"));
  EXPECT_FALSE(is_valid_content_type(std::string("text\0plain", 10)));
  EXPECT_FALSE(is_valid_content_type("text/plain\x7f"));
}

TEST(WebviewRules, HeadersThatCannotCorruptTheHeaderBlock) {
  EXPECT_TRUE(is_valid_header("X-Answer", "42"));
  EXPECT_TRUE(is_valid_header("Veloro-Response", "ok"));
  EXPECT_TRUE(is_valid_header("X-Latin", "caf\xC3\xA9"));  // obs-text passes through
  EXPECT_TRUE(is_valid_header("X-Empty", ""));
  EXPECT_FALSE(is_valid_header("", "value"));
  EXPECT_FALSE(is_valid_header("Bad Name", "value"));
  EXPECT_FALSE(is_valid_header("Bad:Name", "value"));
  EXPECT_FALSE(is_valid_header("X-Split", "a\r\nX-Injected: 1"));
  EXPECT_FALSE(is_valid_header("X-Line", "a\nb"));
  EXPECT_FALSE(is_valid_header("X-Nul", std::string("a\0b", 3)));
  EXPECT_TRUE(is_valid_method("GET"));
  EXPECT_TRUE(is_valid_method("PROPFIND"));
  EXPECT_FALSE(is_valid_method(""));
  EXPECT_FALSE(is_valid_method("GET /"));
}

TEST(WebviewRules, DownloadFileNames) {
  struct Case {
    const char* uri;
    const char* suggested;
    const char* name;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/files/report.pdf", "ignored.pdf", "report.pdf"},
      {"http://127.0.0.1/files/r%C3%A9sum%C3%A9.txt?x=1#top", "", "r\xC3\xA9sum\xC3\xA9.txt"},
      {"http://127.0.0.1/", "index.html", "index.html"},
      {"http://127.0.0.1", "", "download"},
      {"data:text/plain;base64,aGk=", "hi.txt", "hi.txt"},
      {"data:text/plain,hello/world.txt", "", "download"},
      {"http://127.0.0.1/a/..", "fallback.bin", "fallback.bin"},
      {"http://127.0.0.1/a/%2E%2E", "fallback.bin", "fallback.bin"},
      {"http://127.0.0.1/a/b%2Fc", "safe.bin", "safe.bin"},
      {"http://127.0.0.1/", "../escape", "download"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_file_name(c.uri, c.suggested), c.name) << c.uri;
  std::string path = suggested_download_path("http://127.0.0.1/x/file.zip", "");
  EXPECT_TRUE(path.ends_with("/file.zip")) << path;
}

TEST(WebviewRules, AutomationOnlyForExactlyTrue) {
  EXPECT_TRUE(automation_requested("true"));
  for (const char* value : {"TRUE", "True", "1", "yes", "true ", " true", "", "false"}) {
    EXPECT_FALSE(automation_requested(value)) << value;
  }
  EXPECT_FALSE(automation_requested(nullptr));
}

TEST(WebviewRules, AutoResizeFractions) {
  auto fractions = auto_resize_fractions({100, 50}, {200, 150}, {400, 300});
  ASSERT_TRUE(fractions);
  EXPECT_FLOAT_EQ(fractions->x, 0.25f);
  EXPECT_FLOAT_EQ(fractions->y, 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(fractions->width, 0.5f);
  EXPECT_FLOAT_EQ(fractions->height, 0.5f);
  EXPECT_FALSE(auto_resize_fractions({0, 0}, {10, 10}, {0, 300}));
  EXPECT_FALSE(auto_resize_fractions({0, 0}, {10, 10}, {300, 0}));
}

TEST(WebviewRules, SideButtonScript) {
  EXPECT_EQ(dom_side_button(8), 3);
  EXPECT_EQ(dom_side_button(9), 4);
  EXPECT_FALSE(dom_side_button(1));
  EXPECT_FALSE(side_button_script({.gdk_button = 1}));

  auto down = side_button_script(
      {.release = false, .gdk_button = 8, .x = 10.5, .y = 20, .buttons = 9, .click_count = 2, .ctrl = true});
  ASSERT_TRUE(down);
  EXPECT_NE(down->find("new MouseEvent('mousedown'"), std::string::npos);
  EXPECT_NE(down->find("button: 3, buttons: 9,"), std::string::npos);
  EXPECT_NE(down->find("const x = 10.5, y = 20;"), std::string::npos);
  EXPECT_NE(down->find("detail: 2,"), std::string::npos);
  EXPECT_NE(down->find("ctrlKey: true, metaKey: false, shiftKey: false, altKey: false"), std::string::npos);
  EXPECT_EQ(down->find("history"), std::string::npos);  // only a release navigates

  auto back = side_button_script({.release = true, .gdk_button = 8});
  ASSERT_TRUE(back);
  EXPECT_NE(back->find("new MouseEvent('mouseup'"), std::string::npos);
  EXPECT_NE(back->find("if (proceed) window.history.back();"), std::string::npos);
  auto forward = side_button_script({.release = true, .gdk_button = 9});
  ASSERT_TRUE(forward);
  EXPECT_NE(forward->find("button: 4,"), std::string::npos);
  EXPECT_NE(forward->find("if (proceed) window.history.forward();"), std::string::npos);
}

}  // namespace
}  // namespace veloro::runtime
