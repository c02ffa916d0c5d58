/*
 * Shows files in the desktop's file manager over D-Bus. The paths become file URLs and go to the
 * FileManager1 service in one call; if that call fails, the desktop portal is asked to open the
 * directory of the first path instead. Both calls block and share one connection, opened and
 * closed per request.
 */
#include "plugins/opener/reveal.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "plugins/opener/opener_errors.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::plugins::opener {

namespace {

using glib::GErrorOut;
using glib::GErrorPtr;

// A D-Bus failure as "<error name>: <message>" when the peer answered with
// an error, GLib's own message otherwise.
Error dbus_error(const GErrorPtr& error) {
  if (!error) return Error::anyhow("unknown D-Bus failure");
  glib::GCharPtr remote(g_dbus_error_get_remote_error(error.get()));
  if (!remote) return Error::anyhow(error->message);
  // Stripping edits the message in place, so it works on a copy and leaves the caller's error
  // intact.
  GError* copy = g_error_copy(error.get());
  g_dbus_error_strip_remote_error(copy);
  GErrorPtr stripped(copy);
  return Error::anyhow(std::string(remote.get()) + ": " + stripped->message);
}

Result<glib::GObjectPtr<GDBusConnection>> session_bus() {
  GErrorPtr error;
  glib::GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, GErrorOut(error)));
  if (!address) return std::unexpected(dbus_error(error));
  // The message-bus flag makes GLib perform the Hello exchange, without which the bus would not
  // route calls from this connection.
  auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  auto connection = glib::adopt_gobject(
      g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, GErrorOut(error)));
  if (!connection) return std::unexpected(dbus_error(error));
  return connection;
}

// Building the parameters consumes the list builder, and the call takes the floating variant, so
// neither is freed here. The trailing empty string is the startup id.
Result<void> show_items(GDBusConnection* connection, const std::vector<std::string>& urls) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& url : urls) g_variant_builder_add(&list, "s", url.c_str());
  GErrorPtr error;
  glib::GVariantPtr reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      GErrorOut(error)));
  if (!reply) return std::unexpected(dbus_error(error));
  return {};
}

Result<void> open_directory(GDBusConnection* connection, const std::string& path) {
  // O_PATH yields a descriptor that only identifies the file, so read permission on the file
  // itself is not needed.
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::io(std::error_code(errno, std::generic_category()).message()));
  auto fds = glib::adopt_gobject(g_unix_fd_list_new_from_array(&fd, 1));  // takes over `fd`

  GErrorPtr error;
  // The handle value 0 is an index into the descriptor list sent along, not a descriptor number.
  GVariant* parameters =
      g_variant_new("(sh@a{sv})", "", 0, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
  glib::GVariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
      connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.OpenURI", "OpenDirectory", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      fds.get(), nullptr, nullptr, GErrorOut(error)));
  if (!reply) return std::unexpected(dbus_error(error));
  return {};
}

}  // namespace

Result<std::vector<std::string>> file_urls(const std::vector<std::string>& paths) {
  std::vector<std::string> urls;
  for (const auto& path : paths) {
    glib::GCharPtr url(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!url) return std::unexpected(failed_to_convert_path_to_file_url());
    urls.emplace_back(url.get());
  }
  return urls;
}

Result<void> reveal_items(const std::vector<std::string>& paths) {
  auto connection = session_bus();
  if (!connection) return std::unexpected(connection.error());
  auto urls = file_urls(paths);
  // A conversion error is kept as the result and also rules out the fallback below.
  Result<void> result = urls ? show_items(connection->get(), *urls) : std::unexpected(urls.error());
  // The fallback covers only the first path, and its outcome replaces the file manager's error, so
  // a second failure reports the portal's message.
  if (urls && !result && !paths.empty()) result = open_directory(connection->get(), paths.front());
  // A private connection is closed here rather than left to its last reference.
  g_dbus_connection_close_sync(connection->get(), nullptr, nullptr);
  return result;
}

}  // namespace veloro::plugins::opener
