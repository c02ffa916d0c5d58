/*
 * Turns the head and body of a scheme request into a CallRequest, or into the text of the first
 * check that fails. The string helpers work on views: the path is cut out of the URL still encoded
 * and decoded only afterwards, and header values must pass the visible-ASCII test before they are
 * parsed or copied. The content type is settled early, but the body is read according to it only
 * once the key, the origin and both callback ids have been accepted.
 */
#include "ipc/transport/scheme_request_parsing.hpp"

#include <glib.h>

#include <algorithm>

#include "core/config/window_config.hpp"
#include "ipc/transport/json_text.hpp"
#include "ipc/transport/media_type.hpp"
#include "runtime/text/decimal_number.hpp"
#include "runtime/text/recent_results.hpp"
#include "runtime/text/utf8_lossy.hpp"
#include "runtime/url/percent_decoding.hpp"

namespace veloro::ipc {

namespace {

// The path of `url` as written: after the authority, before any query or fragment.
std::string_view encoded_path(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme_end + 3);
  auto path_start = rest.find_first_of("/?#");
  if (path_start == std::string_view::npos || rest[path_start] != '/') return {};
  rest = rest.substr(path_start);
  return rest.substr(0, rest.find_first_of("?#"));
}

// One header to read and the message for each way it can fail, so that both callback ids share
// read_callback and keep their own wording.
struct CallbackHeader {
  std::string_view name;
  const char* missing;
  const char* not_string;
  const char* not_numeric;
};

std::expected<uint32_t, std::string> read_callback(const runtime::SchemeRequest& request,
                                                   const CallbackHeader& header) {
  const std::string* value = request.header(header.name);
  if (!value) return std::unexpected(header.missing);
  if (!is_visible_ascii(*value)) return std::unexpected(header.not_string);
  auto id = parse_u32_decimal(*value);
  if (!id) return std::unexpected(header.not_numeric);
  return *id;
}

// Every call of a page carries the same Origin: it is checked once while it keeps coming.
bool is_absolute_url(std::string_view text) {
  // One cache per thread, so no lock is needed; the lambda does the real URL check when the cache
  // has no result for the text.
  thread_local runtime::RecentResults<bool> recent;
  return *recent.get(text, [](std::string_view url) { return config::absolute_url_scheme(url).has_value(); });
}

}  // namespace

bool is_visible_ascii(std::string_view text) {
  // Empty text passes, so an empty callback header gets as far as the number parser.
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

std::optional<uint32_t> parse_u32_decimal(std::string_view text) {
  // At most one "+" is taken off: "+7" is read as "7", and whatever follows the sign is left to
  // parse_decimal.
  if (text.starts_with('+')) text.remove_prefix(1);
  return runtime::parse_decimal<uint32_t>(text);
}

std::string command_of_url(std::string_view url) {
  std::string_view path = encoded_path(url);
  // An empty path stays empty instead of being cut, and the command is then the empty string; a
  // bare "/" gives the same.
  if (!path.empty()) path.remove_prefix(1);
  return runtime::utf8_lossy(runtime::percent_decode(path));
}

std::expected<CallRequest, std::string> parse_scheme_request(runtime::SchemeRequest request) {
  CallRequest call;
  call.command = command_of_url(request.uri);

  std::optional<MediaType> media;
  const std::string* content_type = request.header("Content-Type");
  // A missing header, or one with bytes outside visible ASCII, counts as a plain byte body; only a
  // readable value that is no media type is an error.
  if (content_type && is_visible_ascii(*content_type)) {
    media = parse_media_type(*content_type);
    if (!media) return std::unexpected("unknown content type");
  } else {
    media = MediaType{"application/octet-stream", false};
  }

  const std::string* key = request.header("Veloro-Invoke-Key");
  if (!key) return std::unexpected("missing Veloro-Invoke-Key header");
  if (!is_visible_ascii(*key)) return std::unexpected("Veloro invoke key header value must be a string");
  call.invoke_key = *key;

  const std::string* origin = request.header("Origin");
  if (!origin) return std::unexpected("missing Origin header");
  if (!is_visible_ascii(*origin)) return std::unexpected("Origin header value must be a string");
  if (!is_absolute_url(*origin)) return std::unexpected("Origin header is not a valid URL");
  call.page_url = *origin;

  auto callback = read_callback(request, {"Veloro-Callback", "missing Veloro-Callback header",
                                          "Veloro callback header value must be a string",
                                          "Veloro callback header value must be a numeric string"});
  if (!callback) return std::unexpected(callback.error());
  call.callback = *callback;
  auto error = read_callback(request, {"Veloro-Error", "missing Veloro-Error header",
                                       "Veloro error header value must be a string",
                                       "Veloro error header value must be a numeric string"});
  if (!error) return std::unexpected(error.error());
  call.error = *error;

  // A body the gate withheld (the key is wrong) is empty, and the call is
  // dropped at the key check without a reply.
  if (media->essence == "application/octet-stream" && !media->has_parameters) {
    // Parameters rule out both known types: "application/json; charset=utf-8" ends in the last
    // branch and is refused.
    call.body = std::move(request.body);
  } else if (media->essence == "application/json" && !media->has_parameters) {
    if (request.body.empty()) {
      // An empty JSON body stands for a call without arguments and becomes {}, since empty text
      // would not parse as JSON.
      call.body = nlohmann::json::object();
    } else {
      std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
      auto parsed = parse_page_json(text);
      if (!parsed) return std::unexpected(parsed.error());
      call.body = std::move(*parsed);
    }
  } else {
    // content_type is not null here: without the header, media is the octet-stream default, which
    // the first branch takes.
    return std::unexpected("content type " + *content_type + " is not implemented");
  }
  // The headers are moved out last, after the final lookup and the final read through a pointer
  // that request.header() returned.
  call.headers = std::move(request.headers);
  return call;
}

}  // namespace veloro::ipc
