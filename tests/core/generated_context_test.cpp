// Contexts made by the generator at build time: a sample declaration that
// uses every part, and Orbilo's own declaration as the application links it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core_sample_context/context.hpp"
#ifdef VELORO_TEST_HAS_ORBILO_CONTEXT
#include "orbilo_context/context.hpp"
#endif

namespace veloro {
namespace {

// Reads in binary through stream-buffer iterators, so whitespace and line ends come through
// untouched and the result can be compared byte for byte. A file that can't be opened records a
// failure with its path but doesn't stop the test; the caller then gets an empty vector.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels lie row after row, four bytes each: in a 32-wide icon (16, 7) starts at byte (7 * 32 +
// 16) * 4 = 960. Nothing checks the range, so callers assert the buffer size first. The pointer
// reaches into the icon's own buffer and is valid only while that icon lives.
const uint8_t* pixel(const runtime::Icon& icon, int x, int y) { return &icon.rgba[(y * icon.width + x) * 4]; }

TEST(GeneratedContextTest, SampleConfiguration) {
  Context context = veloro_test::sample_context();
  const config::Config& config = context.config;
  // Non-ASCII letters and embedded quotes must survive the trip through generated source code
  // unchanged.
  EXPECT_EQ(config.product_name, "Sample Ünïcode \"App\"");
  EXPECT_EQ(config.identifier, "org.example.sample");
  ASSERT_EQ(config.windows.size(), 2u);
  EXPECT_EQ(config.windows[0].min_width, 300);
  // The extra parentheses keep the commas inside the braces from being read as separators between
  // macro arguments.
  EXPECT_EQ(config.windows[0].background_color, (runtime::Rgba{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(config.windows[1].label, "second");
  EXPECT_FALSE(config.windows[1].create);
  EXPECT_EQ(config.windows[1].url.kind, config::WebviewUrl::Kind::External);
  EXPECT_EQ(config.windows[1].theme, runtime::Theme::Dark);
  EXPECT_TRUE(config.security.csp);
  EXPECT_TRUE(config.security.freeze_prototype);
  EXPECT_EQ(config.security.headers.size(), 2u);
  EXPECT_TRUE(config.with_global_api);
  EXPECT_TRUE(config.enable_gtk_app_id);
  EXPECT_EQ(config.frontend_dist.value, "web");
  // A braced list holding one pair that starts with a string becomes a JSON object, not an array.
  // A missing plugin makes at() throw, which fails the test.
  EXPECT_EQ(config.plugins.at("opener"), (nlohmann::json{{"requireLiteralLeadingDot", false}}));
  EXPECT_EQ(context.pattern, SecurityPattern::Brownfield);
  EXPECT_FALSE(context.app_icon);
}

TEST(GeneratedContextTest, SamplePackageInfo) {
  Context context = veloro_test::sample_context();
  EXPECT_EQ(context.package_info.name, "Sample Ünïcode \"App\"");
  // By the semantic versioning rules this is written 1.2.3-beta.1+build.5; the last two fields
  // hold their text without the leading "-" and "+".
  EXPECT_EQ(context.package_info.version, (SemVer{1, 2, 3, "beta.1", "build.5"}));
  EXPECT_EQ(context.package_info.authors, "Ada; Grace");
  EXPECT_EQ(context.package_info.description, "A declaration that exercises the generator");
  EXPECT_EQ(context.package_info.crate_name, "sample-app");
}

TEST(GeneratedContextTest, SampleAssetsRoundTrip) {
  Context context = veloro_test::sample_context();
  const std::filesystem::path web = std::filesystem::path(SAMPLE_DECLARATION_DIR) / "web";
  auto entries = context.assets->iter();
  // Must stop the test on a mismatch, since the indexing below would otherwise run past the end.
  // The indexed checks also fix the order of the entries, here sorted by path.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "/empty.txt");
  EXPECT_EQ(entries[1].first, "/index.html");
  EXPECT_EQ(entries[2].first, "/nested/style.css");
  // The lookup result is empty when the path is unknown, and an empty result equals no vector, so
  // this checks both presence and content.
  EXPECT_EQ(context.assets->get("/index.html"), file_bytes(web / "index.html"));
  EXPECT_EQ(context.assets->get("/nested/style.css"), file_bytes(web / "nested/style.css"));
  // An empty file is still found, with zero bytes; that differs from the absent results checked
  // next.
  EXPECT_EQ(context.assets->get("/empty.txt"), std::vector<uint8_t>());
  // Keys match only in full with their leading slash, and a folder isn't an asset.
  EXPECT_FALSE(context.assets->get("index.html"));
  EXPECT_FALSE(context.assets->get("/nested"));
  // The page's inline script, hashed because the sample has a policy.
  ASSERT_EQ(context.assets->csp_hashes("/index.html").size(), 1u);
  EXPECT_EQ(context.assets->csp_hashes("/index.html")[0].kind, CspHash::Kind::Script);
  // Bound to the exact text of the sample page's script: changing even one space there changes
  // this value. The single quotes belong to it, as a policy's source list requires them.
  EXPECT_EQ(context.assets->csp_hashes("/index.html")[0].value, "'sha256-TMFma7PHrBUjZEUKY/MwBLuX3/HrQe2+A1FmjMS7ppA='");
  EXPECT_TRUE(context.assets->csp_hashes("/nested/style.css").empty());
}

TEST(GeneratedContextTest, SampleIconIsScaledTo32x32Rgba) {
  Context context = veloro_test::sample_context();
  const runtime::Icon& icon = context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 * 32 pixels * 4 bytes = 4096; the last pixel sampled below, (31, 31), takes bytes 4092 to
  // 4095.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The fixture is a 64x64 opaque RGB square of one colour.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{16, 7}}) {
    const uint8_t* p = pixel(icon, x, y);
    // Scaling a single flat colour can't blend in another, so exact values can be expected. The
    // source has no alpha channel, hence 255.
    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{10, 200, 30, 255}));
  }
}

TEST(GeneratedContextTest, SampleAccessControl) {
  Context context = veloro_test::sample_context();
  const AclData& acl = context.acl;
  ASSERT_EQ(acl.allowed.size(), 2u);
  EXPECT_EQ(acl.allowed[0].first, "greet");
  EXPECT_EQ(acl.allowed[0].second.at(0).windows, (std::vector<std::string>{"*"}));
  EXPECT_EQ(acl.allowed[1].first, "plugin:window|set_title");
  // The same command's second entry. Its scope id, 7, is the key under which the command scopes
  // are looked up further down.
  const auto& remote = acl.allowed[1].second.at(1);
  EXPECT_TRUE(remote.remote);
  EXPECT_EQ(remote.url_pattern, "https://*.example.org/*");
  EXPECT_EQ(remote.webviews, (std::vector<std::string>{"main"}));
  EXPECT_EQ(remote.scope_id, 7u);
  ASSERT_EQ(acl.denied.size(), 1u);
  EXPECT_EQ(acl.denied[0].first, "plugin:opener|open_url");
  EXPECT_EQ(acl.command_scopes.at(7).allow.at(0)["url"], "https://example.org/*");
  EXPECT_EQ(acl.command_scopes.at(7).deny, (std::vector<nlohmann::json>{"x"}));
  EXPECT_EQ(acl.global_scopes.at("opener").allow.at(0)["path"], "$HOME/**");
  // One JSON null, not an empty list: a null entry has to be kept.
  EXPECT_EQ(acl.global_scopes.at("__app-acl__").deny, (std::vector<nlohmann::json>{nullptr}));
  EXPECT_TRUE(acl.has_app_manifest);
}

#ifdef VELORO_TEST_HAS_ORBILO_CONTEXT
TEST(GeneratedContextTest, OrbiloContext) {
  Context context = orbilo::generated_context();
  const config::Config& config = context.config;
  EXPECT_EQ(config.product_name, "Orbilo");
  EXPECT_EQ(config.version, "3.1.1");
  EXPECT_EQ(config.identifier, "fr.orbilo.webclient");
  EXPECT_EQ(config.identifier.size(), 19u);
  ASSERT_EQ(config.windows.size(), 1u);
  const config::WindowConfig& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, (config::WebviewUrl{config::WebviewUrl::Kind::External, "https://app.orbilo.fr/"}));
  EXPECT_EQ(main.title, "Orbilo");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 820);
  EXPECT_EQ(main.min_width, 900);
  EXPECT_EQ(main.min_height, 600);
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.max_width || main.max_height || main.x || main.y);
  EXPECT_FALSE(config.security.csp);
  EXPECT_FALSE(config.security.freeze_prototype);
  // Variants compare the held alternative before the value, so an empty list would not equal this
  // false.
  EXPECT_EQ(config.security.csp_modification_disabled, (std::variant<bool, std::vector<std::string>>(false)));
  EXPECT_FALSE(config.with_global_api);
  EXPECT_FALSE(config.enable_gtk_app_id);
  EXPECT_EQ(config.frontend_dist.kind, config::FrontendDist::Kind::Directory);
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                            "icons/128x128@2x.png", "icons/icon.icns",
                                                            "icons/icon.ico"}));
  EXPECT_TRUE(config.plugins.empty());

  EXPECT_EQ(context.package_info.name, "Orbilo");
  EXPECT_EQ(context.package_info.version.to_string(), "3.1.1");
  EXPECT_EQ(context.package_info.authors, "Orbilo");
  EXPECT_EQ(context.package_info.description, "Application de bureau Orbilo");
  EXPECT_EQ(context.package_info.crate_name, "orbilo-desktop");

  EXPECT_TRUE(context.acl.allowed.empty() && context.acl.denied.empty() && context.acl.command_scopes.empty() &&
              context.acl.global_scopes.empty());
  EXPECT_FALSE(context.acl.has_app_manifest);
}

TEST(GeneratedContextTest, OrbiloHoldingPage) {
  Context context = orbilo::generated_context();
  auto entries = context.assets->iter();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "/index.html");
  auto page = context.assets->get("/index.html");
  ASSERT_TRUE(page);
  // Shows that the page was embedded unchanged, but would still pass after an edit to the page
  // itself; the fragments below pin its wording.
  EXPECT_EQ(*page, file_bytes(std::filesystem::path(ORBILO_DECLARATION_DIR) / "dist/index.html"));
  EXPECT_FALSE(context.assets->get("index.html"));

  std::string html(page->begin(), page->end());
  for (const char* part : {"<html lang=\"fr\">", "<meta charset=\"UTF-8\">",
                           "content=\"width=device-width, initial-scale=1\"", "<title>Orbilo</title>",
                           "<h1>Orbilo</h1>", "Connexion à Orbilo en cours…<br>",
                           "Vérifie ta connexion Internet si cet écran persiste.", ">Réessayer</button>",
                           "location.href='https://app.orbilo.fr'", "background: #6c5ce7"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  // Searches the whole page, so a link to any path on that host would fail too. The window's
  // configured address, by contrast, does end in a slash.
  EXPECT_EQ(html.find("https://app.orbilo.fr/"), std::string::npos);  // the retry address has no final slash
}

TEST(GeneratedContextTest, OrbiloWindowIcon) {
  Context context = orbilo::generated_context();
  const runtime::Icon& icon = context.default_window_icon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Only alpha is checked, as the colour of a fully transparent pixel doesn't show.
  EXPECT_EQ(pixel(icon, 0, 0)[3], 0);  // rounded corner: transparent
  const uint8_t* centre = pixel(icon, 16, 16);  // inside the ring: the brand purple
  // The same colour as the holding page's background, #6c5ce7, with full alpha.
  EXPECT_EQ((std::array{centre[0], centre[1], centre[2], centre[3]}), (std::array<uint8_t, 4>{0x6c, 0x5c, 0xe7, 255}));
  const uint8_t* ring = pixel(icon, 16, 8);  // on the ring: white
  EXPECT_EQ((std::array{ring[0], ring[1], ring[2], ring[3]}), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}
#endif

}  // namespace
}  // namespace veloro
