// Start-up and memory of an Orbilo-like Veloro program (Orbilo's builder,
// plugins and compiled-in context, its window showing the holding page)
// against a bare GTK + WebKitGTK program showing the same page from a custom
// scheme of its own. Each is started afresh from this program, in turn,
// several rounds, the order swapped every round. A child reports the time
// from its exec to the page's first painted frame (two animation frames
// after the load finished), and then the memory of its UI process and of its
// web process. Prints each round and the ratios, and under each start its
// milestones (ms since exec, then the page's own since its navigation
// began). Needs a display.
// Usage: startup_bench [rounds]    (the children: startup_bench veloro|bare)
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/orbilo.hpp"
#include "core/app/app_builder.hpp"
#include "core/app/app_manager.hpp"
#include "orbilo_context/context.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "runtime/webview/webview_dispatcher.hpp"

namespace {

constexpr const char* kStartEnv = "STARTUP_BENCH_T0_NS";

int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// ---- In a child: milestones, find the web process, read memory, report.

// "name@ms" for each milestone of the start, in order, ms since exec.
std::string& milestones() {
  static std::string text;
  return text;
}

double ms_since_exec() {
  const char* start = std::getenv(kStartEnv);
  return start ? double(monotonic_ns() - std::atoll(start)) / 1e6 : -1;
}

void milestone(const char* name) {
  char entry[64];
  std::snprintf(entry, sizeof entry, "%s%s@%.0f", milestones().empty() ? "" : " ", name, ms_since_exec());
  milestones() += entry;
}

void on_load_milestone(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  static const char* names[] = {"load-started", "redirected", "committed", "load-finished"};
  if (event >= 0 && event < 4) milestone(names[event]);
}

// The view's load events as milestones. Connected once, for the life of the
// view: the child ends with its report.
void trace_load(WebKitWebView* view) {
  static bool tracing = false;
  if (std::exchange(tracing, true)) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_milestone), nullptr);
}

pid_t parent_of(pid_t pid, std::string* name) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return 0;
  if (name) *name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  char state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The web process started by this process, directly or through a sandbox
// launcher; 0 when none.
pid_t own_web_process() {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    std::string name;
    if (pid <= 0) continue;
    pid_t up = parent_of(pid, &name);
    if (!name.starts_with("WebKitWebProces")) continue;
    for (int depth = 0; up > 1 && depth < 4 && !found; ++depth, up = parent_of(up, nullptr)) {
      if (up == getpid()) found = pid;
    }
    if (found) break;
  }
  closedir(proc);
  return found;
}

long proc_kib(pid_t pid, const char* file, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  size_t length = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.starts_with(name) && line.size() > length && line[length] == ':') return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

[[noreturn]] void report_and_exit(const std::string& title) {
  double painted_ms = ms_since_exec();
  pid_t web = own_web_process();
  std::printf("milestones %s\n", milestones().c_str());
  std::printf("figures %.1f %ld %ld %ld %ld %s\n", painted_ms, proc_kib(getpid(), "status", "VmRSS"),
              proc_kib(getpid(), "smaps_rollup", "Pss"), web ? proc_kib(web, "status", "VmRSS") : -1,
              web ? proc_kib(web, "smaps_rollup", "Pss") : -1, title.c_str());
  std::fflush(stdout);
  if (web) kill(web, SIGTERM);  // not left to compete with the next child
  std::_Exit(0);
}

// The page's title comes back with the figures: it shows which page painted.
void on_painted(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::string title = "?";
  if (value) {
    char* text = jsc_value_to_string(value);
    title = text;
    g_free(text);
    g_object_unref(value);
  }
  if (size_t line = title.find('\n'); line != std::string::npos) {
    milestones() += " | page " + title.substr(line + 1);
    title.resize(line);
  }
  g_clear_error(&error);
  report_and_exit(title);
}

// Two animation frames after the load: the page has been painted once. The
// script answers with the page's title and, on a second line, the page's own
// milestones in ms since its navigation began: the document parsed (after
// the document-start scripts), the first contentful paint, the first frame.
constexpr const char* kPaintedScript =
    "const frame = await new Promise((r) => requestAnimationFrame(() => { const first = performance.now();"
    " requestAnimationFrame(() => r(first)); }));"
    " const n = performance.getEntriesByType('navigation')[0];"
    " const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');"
    " const at = (t) => (t === undefined ? '?' : Math.round(t));"
    " return document.title + '\\n' + 'parsed+' + at(n && n.domInteractive) + ' painted+' + at(fcp && fcp.startTime) +"
    " ' frame+' + at(frame);";

void wait_for_paint(WebKitWebView* view) {
  static bool waiting = false;
  if (std::exchange(waiting, true)) return;
  milestone("paint-wait");
  webkit_web_view_call_async_javascript_function(view, kPaintedScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_painted, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) wait_for_paint(view);
}

void report_when_painted(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  if (!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view)) wait_for_paint(view);
}

std::string holding_page() {
  auto page = orbilo::holding_page(orbilo::generated_context());
  return page.value_or("<!doctype html><title>no holding page</title>");
}

int run_veloro() {
  milestone("main");
  veloro::AppBuilder builder = veloro::app_builder();
  builder.plugin(veloro::plugins::opener_plugin());
  veloro::Context context = veloro::build_context_on_thread(orbilo::generated_context);
  // Orbilo's window, showing the holding page from the framework's asset scheme.
  for (auto& window : context.config.windows) window.url = veloro::config::WebviewUrl{};
  builder.permissions(orbilo::permission_policy());
  // The first finished load of the holding page starts the wait for its paint:
  // the page-load hook says when, so nothing polls for the webview.
  builder.on_page_load([](const veloro::Webview& webview, const veloro::PageLoadPayload& payload) {
    static bool started = false;
    if (payload.event == veloro::PageLoadPayload::Event::Started) {
      milestone("load-started");
      (void)webview.dispatcher().with_webview(trace_load);
    }
    if (payload.event != veloro::PageLoadPayload::Event::Finished || started) return;
    started = true;
    (void)webview.dispatcher().with_webview(wait_for_paint);
  });
  auto app = builder.build(std::move(context));
  if (!app) return 2;
  milestone("built");
  app->run([](const veloro::AppHandle&, const veloro::RunEvent& event) {
    if (std::holds_alternative<veloro::run_event::Ready>(event)) milestone("ready");
  });
  return 0;
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  milestone("served");
  auto* page = static_cast<std::string*>(data);
  GInputStream* stream = g_memory_input_stream_new_from_data(page->data(), static_cast<gssize>(page->size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page->size()), "text/html");
  g_object_unref(stream);
}

int run_bare() {
  milestone("main");
  gtk_init(nullptr, nullptr);
  milestone("gtk");
  static std::string page = holding_page();
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "page", serve_page, &page, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Orbilo");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  report_when_painted(WEBKIT_WEB_VIEW(view));
  trace_load(WEBKIT_WEB_VIEW(view));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "page://localhost/index.html");
  gtk_widget_show_all(window);
  milestone("shown");
  gtk_main();
  return 0;
}

// ---- The driver.

struct Figures {
  double painted_ms = -1;
  long ui_rss = -1, ui_pss = -1, web_rss = -1, web_pss = -1;
  std::string title;
  std::string milestones;
};

std::optional<Figures> run_child(const char* self, const char* mode) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  std::string start = std::to_string(monotonic_ns());
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv(kStartEnv, start.c_str(), 1);
    execl(self, self, mode, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  waitpid(child, nullptr, 0);
  size_t at = text.find("figures ");
  if (at == std::string::npos) return std::nullopt;
  Figures figures;
  int title_at = 0;
  if (std::sscanf(text.c_str() + at, "figures %lf %ld %ld %ld %ld %n", &figures.painted_ms, &figures.ui_rss,
                  &figures.ui_pss, &figures.web_rss, &figures.web_pss, &title_at) != 5) {
    return std::nullopt;
  }
  size_t steps = text.find("milestones ");
  if (steps != std::string::npos) figures.milestones = text.substr(steps + 11, text.find('\n', steps) - steps - 11);
  figures.title = text.substr(at + static_cast<size_t>(title_at));
  figures.title = figures.title.substr(0, figures.title.find('\n'));
  return figures;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

int drive(const char* self, int rounds) {
  std::printf("%-6s %-7s %9s %11s %11s %11s %11s  %s\n", "round", "program", "paint ms", "UI RSS KiB", "UI PSS KiB",
              "web RSS KiB", "web PSS KiB", "page title");
  std::vector<double> paint_ratios, ui_pss_excess_mib, web_pss_ratios;
  // The first program started in a session starts the session's services
  // for every later one (the desktop portal that the theme is read from, the
  // accessibility bus): one start of each, unmeasured, goes first.
  for (const char* mode : {"veloro", "bare"}) {
    if (!run_child(self, mode)) std::printf("warm-up: the %s program reported nothing\n", mode);
  }
  for (int round = 1; round <= rounds; ++round) {
    std::optional<Figures> veloro, bare;
    for (int turn = 0; turn < 2; ++turn) {
      bool veloro_turn = (turn == 0) == (round % 2 == 1);
      auto figures = run_child(self, veloro_turn ? "veloro" : "bare");
      if (!figures) {
        std::printf("round %d: the %s program reported nothing\n", round, veloro_turn ? "veloro" : "bare");
        continue;
      }
      (veloro_turn ? veloro : bare) = figures;
      std::printf("%-6d %-7s %9.1f %11ld %11ld %11ld %11ld  %s\n", round, veloro_turn ? "veloro" : "bare",
                  figures->painted_ms, figures->ui_rss, figures->ui_pss, figures->web_rss, figures->web_pss,
                  figures->title.c_str());
      std::printf("       %s\n", figures->milestones.c_str());
      std::fflush(stdout);
    }
    if (!veloro || !bare) continue;
    paint_ratios.push_back(veloro->painted_ms / bare->painted_ms);
    ui_pss_excess_mib.push_back(double(veloro->ui_pss - bare->ui_pss) / 1024);
    web_pss_ratios.push_back(double(veloro->web_pss) / double(bare->web_pss));
    std::printf("round %d: paint ratio %.2f, UI PSS veloro - bare %+.1f MiB, web PSS ratio %.2f\n", round,
                paint_ratios.back(), ui_pss_excess_mib.back(), web_pss_ratios.back());
  }
  std::printf("median of %zu rounds: paint ratio %.2f, UI PSS veloro - bare %+.1f MiB, web PSS ratio %.2f\n",
              paint_ratios.size(), median(paint_ratios), median(ui_pss_excess_mib), median(web_pss_ratios));
  return paint_ratios.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "veloro") == 0) return run_veloro();
  if (argc > 1 && std::strcmp(argv[1], "bare") == 0) return run_bare();
  return drive("/proc/self/exe", argc > 1 ? std::max(1, std::atoi(argv[1])) : 6);
}
