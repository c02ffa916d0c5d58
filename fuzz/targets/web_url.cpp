// An address as the authority reads it (a page's committed address, an
// origin), and the host readers on their own.
#include "fuzz/fuzz_input.hpp"
#include "ipc/authority/web_url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace url_text = veloro::ipc::url_text;
  std::string_view text = veloro::fuzz::as_text(data, size);
  (void)veloro::ipc::parse_web_url(text);
  (void)url_text::special_host(text), (void)url_text::opaque_host(text), (void)url_text::ipv6_host(text);
  (void)url_text::normalized_path(text, true), (void)url_text::normalized_path(text, false);
  (void)url_text::percent_encode(text, url_text::EncodeSet::Userinfo);
  return 0;
}
