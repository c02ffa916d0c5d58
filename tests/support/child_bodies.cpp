// Bodies that tests run as child processes of their own, one subcommand
// each: a fresh process is what they check (the first data ids a process
// hands out, a session read once per process, an application whose loop
// ends its process). The tests find this program through VELORO_CHILD_BODIES
// and read what a body prints.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app/app_manager.hpp"
#include "ipc/channel_recording.hpp"
#include "ipc/channels/channel.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/launch_command.hpp"
#include "support/page_driver.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

namespace veloro {
namespace {

using namespace std::chrono_literals;

// Parks two bodies in a process that has parked none before, and prints their data ids.
void first_parked_data_ids() {
  using namespace ipc;
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 1);
  (void)channel.send_bytes(bytes_of_size(2048));
  uint32_t first = data_id_in(log->last());
  (void)channel.send(JsonText{json_string_of_size(10000)});
  uint32_t second = data_id_in(log->last());
  std::printf("data ids %u %u\n", first, second);
}

// The application of the channel's page case: windows `main` and `other`
// showing a page of the "chantest" scheme, and two commands of the
// application itself (allowed to local pages without a grant): `stream`
// sends three messages on the channel it is given, one small, one parked JSON
// text, one parked raw; `park` parks a body for the calling webview and
// answers its data id. `driver` runs on a thread of its own once both pages
// have loaded with the bridge; the process ends after it.
[[noreturn]] void run_channel_app(std::function<void(const std::map<std::string, test::LivePage>&)> driver) {
  using namespace ipc;
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol(
      "chantest", [](const AppHandle&, const std::string&, runtime::SchemeRequest, runtime::SchemeResponder responder) {
        std::string page = "<!doctype html><title>channel page</title>";
        responder.respond(runtime::SchemeResponse{200, {{"Content-Type", "text/html"}}, Bytes(page.begin(), page.end())});
      });
  builder.invoke_handler([](CommandCall& call) {
    if (call.command() == "stream") {
      const auto* body = std::get_if<nlohmann::json>(&call.body());
      auto channel = Channel::from_argument(call.webview(), body ? body->value("onMessage", nlohmann::json()) : nullptr);
      if (!channel) {
        call.resolver().reject(channel.error());
        return true;
      }
      (void)channel->send_json("small");
      (void)channel->send(JsonText{json_string_of_size(8192)});
      (void)channel->send_bytes(bytes_of_size(1024));
      call.resolver().resolve(nullptr);
      return true;  // the last holder goes here: the end record follows
    }
    if (call.command() == "park") {
      const auto& queue = call.webview().app_handle().state<ChannelDataIpcQueue>();
      call.resolver().resolve(queue.park(channel_owner(call.webview()), JsonText{"\"secret\""}));
      return true;
    }
    return false;
  });
  std::vector<config::WindowConfig> windows;
  for (const char* label : {"main", "other"}) {
    auto window = test::window_config(label);
    window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "chantest://localhost/"};
    windows.push_back(window);
  }
  auto app = builder.build(test::make_context(windows));
  if (!app) {
    std::printf("build failed: %s\n", app.error().message().c_str());
    std::fflush(stdout);
    std::_Exit(2);
  }
  std::thread thread;
  app->run([&](const AppHandle& handle, const RunEvent& event) {
    if (!std::holds_alternative<run_event::Ready>(event) || thread.joinable()) return;
    thread = std::thread([handle, driver] {
      std::map<std::string, test::LivePage> pages;
      for (const char* label : {"main", "other"}) {
        std::optional<test::LivePage> page;
        bool loaded = test::wait_for_condition(
            [&] {
              if (!page) {
                auto webview = handle.manager().get_webview(label);
                if (webview) page.emplace(handle.runtime().webview(webview->window_id(), webview->id()));
              }
              return page.has_value();
            },
            30s);
        if (!loaded || !page->wait_until_reads("document.title + (window.__VELORO_INTERNALS__ ? ' bridge' : '')",
                                               "\"channel page bridge\"", 30s)) {
          break;
        }
        pages.emplace(label, *page);
      }
      if (pages.size() < 2) {
        std::printf("pages never loaded\n");
      } else {
        driver(pages);
      }
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
}

// Streams a small, a parked JSON and a parked raw message to a real page,
// which then fetches the parked bodies again; a body parked for `main` is
// fetched by the page of `other`, then by its own.
[[noreturn]] void stream_to_a_real_page() {
  run_channel_app([](const std::map<std::string, test::LivePage>& pages) {
    std::string outcome = pages.at("main").run_async(R"(
      const records = [];
      await new Promise((resolve) => {
        const id = window.__VELORO_INTERNALS__.transformCallback((record) => {
          records.push(record);
          if (records.length === 4) resolve();
        });
        window.__VELORO_INTERNALS__.invoke('stream', { onMessage: '__CHANNEL__:' + id });
        setTimeout(resolve, 15000);
      });
      const describe = (r) => r.end ? 'end ' + r.index
        : r.index + ':' + (r.message instanceof ArrayBuffer ? 'buffer ' + r.message.byteLength + ' last ' + new Uint8Array(r.message)[1023]
        : typeof r.message === 'string' ? 'string ' + r.message.length : JSON.stringify(r.message));
      const again = async (id) => {
        try {
          await window.__VELORO_INTERNALS__.invoke('plugin:__VELORO_CHANNEL__|fetch', null, { headers: { 'Veloro-Channel-Id': id } });
          return 'fetched';
        } catch (e) {
          return 'refused ' + e;
        }
      };
      return records.map(describe).sort().join(';') + '|' + await again('0') + '|' + await again('1');
    )");
    std::printf("stream: %s\n", outcome.c_str());

    std::string parked = pages.at("main").run_async("return await window.__VELORO_INTERNALS__.invoke('park');");
    std::string fetch = "try { return 'fetched ' + JSON.stringify(await window.__VELORO_INTERNALS__.invoke("
                        "'plugin:__VELORO_CHANNEL__|fetch', null, { headers: { 'Veloro-Channel-Id': '" + parked +
                        "' } })); } catch (e) { return 'refused ' + e; }";
    std::printf("other: %s\n", pages.at("other").run_async(fetch).c_str());
    std::printf("main: %s\n", pages.at("main").run_async(fetch).c_str());
  });
}

// Prints the WSL session this process sees, before and after its environment changes.
void wsl_session() {
  auto describe = [] {
    const auto& session = plugins::opener::current_wsl_session();
    return session ? session->distro + "|" + session->wslenv : std::string("none");
  };
  std::printf("session: %s\n", describe().c_str());
  ::setenv("WSL_DISTRO_NAME", "Changed", 1);
  std::printf("session: %s\n", describe().c_str());
}

}  // namespace
}  // namespace veloro

int main(int argc, char** argv) {
  const std::map<std::string_view, std::function<void()>> bodies = {
      {"first-parked-data-ids", veloro::first_parked_data_ids},
      {"stream-to-a-real-page", veloro::stream_to_a_real_page},
      {"wsl-session", veloro::wsl_session},
  };
  auto body = argc == 2 ? bodies.find(argv[1]) : bodies.end();
  if (body == bodies.end()) {
    std::fprintf(stderr, "usage: %s <body>; the bodies are:", argv[0]);
    for (const auto& [name, _] : bodies) std::fprintf(stderr, " %s", std::string(name).c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  body->second();
  std::fflush(stdout);
  return 0;
}
