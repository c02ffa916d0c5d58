// An address as the authority reads it (a page's committed address, an
// origin), the host readers on their own, and the judgements made of two
// addresses (first line and the rest): same origin, local or remote.
#include "fuzz/fuzz_input.hpp"
#include "ipc/authority/origin.hpp"
#include "ipc/transport/sender_document.hpp"
#include "runtime/url/web_origin.hpp"
#include "runtime/url/web_url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace url_text = veloro::runtime::url_text;
  std::string_view text = veloro::fuzz::as_text(data, size);
  (void)veloro::runtime::parse_web_url(text);
  (void)url_text::special_host(text), (void)url_text::opaque_host(text), (void)url_text::ipv6_host(text);
  (void)url_text::normalized_path(text, true), (void)url_text::normalized_path(text, false);
  (void)url_text::percent_encode(text, url_text::EncodeSet::Userinfo);
  (void)veloro::runtime::web_origin(text);
  auto pieces = veloro::fuzz::split(text, '\n', 2);
  std::string_view other = pieces.size() > 1 ? pieces[1] : "veloro://localhost/";
  (void)veloro::ipc::same_origin(pieces.front(), other);
  auto is_custom_scheme = [](const std::string& scheme) { return scheme == "app"; };
  (void)veloro::ipc::classify_page_url(pieces.front(), other, is_custom_scheme);
  return 0;
}
