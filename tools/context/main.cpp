// The context generator: turns an application's declaration directory into a
// C++ header and source defining the function that returns its Context.
//   veloro_context --declaration <dir> --function <name> --header <out.hpp>
//                  --source <out.cpp> --include <header as included> [--depfile <out.d>]
//                  [--global-api-scripts <script>,<script>,...]
// The global API scripts are compiled in only when the configuration asks for
// the global API object.
// Any unreadable or invalid input fails with status 1 and the reader's message.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "tools/context/declaration.hpp"
#include "tools/context/emit.hpp"
#include "tools/context/global_api.hpp"

namespace fs = std::filesystem;
using namespace veloro::context_generator;

namespace {

int fail(const std::string& message) {
  std::cerr << "veloro_context: " << message << "\n";
  return 1;
}

// Leaves an output with the same content untouched, so sources that include
// the generated header are not rebuilt when only an asset changed.
bool write_file(const fs::path& path, const std::string& text) {
  if (std::ifstream current(path, std::ios::binary); current) {
    std::string old((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
    if (old == text) return true;
  }
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// A make-style rule naming every input, so edits anywhere (also a frontend
// directory outside the declaration) regenerate the context.
std::string depfile(const fs::path& target, const std::vector<fs::path>& inputs) {
  auto escape = [](const std::string& path) {
    std::string out;
    for (char c : path) {
      if (c == ' ' || c == '#' || c == '\\') out += '\\';
      if (c == '$') out += '$';
      out += c;
    }
    return out;
  };
  std::string rule = escape(target.string()) + ":";
  for (const auto& input : inputs) rule += " \\\n  " + escape(fs::absolute(input).lexically_normal().string());
  return rule + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; i += 2) {
    std::string name = argv[i];
    if (!name.starts_with("--") || i + 1 >= argc) return fail(
          "usage: veloro_context --declaration <dir> --function <name> --header <out.hpp> --source <out.cpp> "
          "--include <header as included> [--depfile <out.d>] [--global-api-scripts <scripts>]");
    options[name.substr(2)] = argv[i + 1];
  }
  for (const char* required : {"declaration", "function", "header", "source", "include"}) {
    if (!options.contains(required)) return fail(std::string("missing option --") + required);
  }
  const std::string& function = options["function"];
  if (!is_qualified_name(function)) return fail("`" + function + "` is not a C++ function name");

  auto declaration = load_declaration(options["declaration"]);
  if (!declaration) return fail(declaration.error());
  if (declaration->with_global_api && options.contains("global-api-scripts")) {
    auto loaded = load_global_api_scripts(options["global-api-scripts"], *declaration);
    if (!loaded) return fail(loaded.error());
  }

  if (!write_file(options["header"], render_header(function))) return fail("cannot write " + options["header"]);
  if (!write_file(options["source"], render_source(*declaration, function, options["include"]))) {
    return fail("cannot write " + options["source"]);
  }
  if (options.contains("depfile") &&
      !write_file(options["depfile"], depfile(fs::absolute(options["source"]), declaration->inputs))) {
    return fail("cannot write " + options["depfile"]);
  }
  return 0;
}
