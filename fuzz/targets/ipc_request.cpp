// A POST on the "ipc" scheme, as a page can shape it: the input is the path
// of the address, then one "Name: value" header per line up to an empty line,
// then the body.
#include "fuzz/fuzz_input.hpp"
#include "ipc/transport/scheme_request_parsing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veloro;
  std::string_view text = fuzz::as_text(data, size);
  runtime::SchemeRequest request;
  request.method = "POST";
  auto [head, body] = [&] {
    size_t end = text.find("\n\n");
    if (end == std::string_view::npos) return std::pair(text, std::string_view());
    return std::pair(text.substr(0, end), text.substr(end + 2));
  }();
  auto lines = fuzz::split(head, '\n', size);
  request.uri = "ipc://localhost/" + std::string(lines.front());
  for (size_t i = 1; i < lines.size(); ++i) {
    auto [name, value] = [&] {
      auto parts = fuzz::split(lines[i], ':', 2);
      std::string_view value = parts.size() > 1 ? parts[1] : std::string_view();
      if (value.starts_with(' ')) value.remove_prefix(1);
      return std::pair(std::string(parts[0]), std::string(value));
    }();
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  request.body.assign(body.begin(), body.end());
  auto call = ipc::parse_scheme_request(std::move(request));
  if (call) (void)call->header("Content-Type");
  return 0;
}
