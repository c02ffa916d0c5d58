/*
 * Creates images from RGBA pixels in the calling webview's resource table and reads their pixels
 * or size back. `new` stores an image and replies with its id, which `rgba` and `size` then take
 * as `rid`. The commands that would have to decode an image file fail with a message that names
 * the command.
 */
#include "plugins/image/image_commands.hpp"

#include "core/config/json_reader.hpp"
#include "ipc/args/args.hpp"
#include "plugins/image/image.hpp"

namespace veloro::plugins::image {

namespace args = ipc::args;

namespace {

// Passes on read_u8's message for the first item it refuses, so the page learns what was wrong
// with the list and not just that it was refused.
std::expected<std::vector<uint8_t>, std::string> read_byte_list(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected(config::json::invalid_type(value, "a sequence"));
  std::vector<uint8_t> bytes;
  bytes.reserve(value.size());
  for (const auto& item : value) {
    auto byte = args::read_u8(item);
    if (!byte) return std::unexpected(byte.error());
    bytes.push_back(*byte);
  }
  return bytes;
}

// Fails when `rid` cannot be read as well as when the lookup fails; the commands pass either error
// on unchanged. An id counts only in the table of the webview that makes the call.
Result<std::shared_ptr<Image>> looked_up(const CommandCall& call) {
  auto rid = args::required<uint32_t>(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  return call.webview().resources().get<Image>(*rid);
}

// Reads rgba, width and height in that order, and the first bad one ends the command before
// anything is stored. The size is not compared with the pixels: 3 bytes with width 10 and height
// 10 still get an id.
ipc::CallReply create(CommandCall& call) {
  auto rgba = args::required<std::vector<uint8_t>>(call, "rgba", read_byte_list);
  if (!rgba) return ipc::failure(rgba.error());
  auto width = args::required<uint32_t>(call, "width");
  if (!width) return ipc::failure(width.error());
  auto height = args::required<uint32_t>(call, "height");
  if (!height) return ipc::failure(height.error());
  return ipc::success(add_image(call.webview(), std::make_shared<Image>(std::move(*rgba), *width, *height)));
}

ipc::CallReply rgba(CommandCall& call) {
  auto image = looked_up(call);
  if (!image) return ipc::failure(image.error());
  return ipc::success((*image)->rgba());
}

ipc::CallReply size(CommandCall& call) {
  auto image = looked_up(call);
  if (!image) return ipc::failure(image.error());
  return ipc::success({{"width", (*image)->width()}, {"height", (*image)->height()}});
}

// Decoding PNG or ICO data would need image-file support compiled in.
ipc::CallReply needs_decoder(CommandCall& call) {
  return ipc::failure(nlohmann::json("`" + call.command() +
                                     "` needs image-file support (PNG and ICO decoding), which this build does not "
                                     "include; pass RGBA pixels with `new` instead"));
}

}  // namespace

ipc::CommandTable image_commands() {
  ipc::CommandTable table;
  table.at_once("new", create);
  // These two stay registered, so a page gets the explanation as its reply, and image_permissions,
  // which goes by the table's names, covers them too.
  table.at_once("from_bytes", needs_decoder);
  table.at_once("from_path", needs_decoder);
  table.at_once("rgba", rgba);
  table.at_once("size", size);
  return table;
}

}  // namespace veloro::plugins::image
