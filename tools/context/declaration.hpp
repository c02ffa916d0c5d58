#pragma once
// An application's declaration directory, read and checked at build time:
// everything the generated context will hold.
//
//   veloro.conf.json  the configuration document (core/config/config.hpp), plus
//                     "package": { "name", "authors", "description" } for the
//                     package information; the version comes from "version"
//   <frontendDist>/   the application's own pages, when frontendDist is a directory
//                     (relative to the declaration directory)
//   bundle icons      paths listed in bundle.icon; the PNG named 32x32 (else the
//                     first PNG) becomes the default window icon
//   acl.json          the access-control table (core/config/acl_data.hpp); optional
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/context/inline_hashes.hpp"

namespace veloro::context_generator {

// The name of the configuration document inside a declaration directory.
inline constexpr const char* kConfigFile = "veloro.conf.json";
// The optional access-control declaration; absent means no grants.
inline constexpr const char* kAclFile = "acl.json";

struct CompressedAsset {
  std::string key;  // "/" + path relative to the frontend directory
  std::vector<uint8_t> data;  // Brotli
  // An HTML page's inline scripts and styles, when a content security policy
  // is configured (the policy of the page then names them).
  std::vector<InlineHash> inline_hashes;
};

struct PackageFields {
  std::string name;          // productName, else package.name
  std::string version;       // validated semantic version text
  std::string authors;
  std::string description;
  std::string package_name;  // package.name, else productName
};

struct Declaration {
  std::string config_json;  // the checked configuration, compact
  std::string acl_json;     // the checked table, compact; empty when there is none
  std::vector<CompressedAsset> assets;  // sorted by key
  std::vector<uint8_t> icon_rgba;       // 32 x 32 RGBA
  PackageFields package;
  bool with_global_api = false;                // the configuration asks for the global API object
  std::vector<std::string> global_api_scripts;  // their texts, in injection order, when it does
  std::vector<std::filesystem::path> inputs;  // every file and directory read, for rebuilds
};

// Reads `directory`; the error names the file and the reader's message.
std::expected<Declaration, std::string> load_declaration(const std::filesystem::path& directory);

}  // namespace veloro::context_generator
