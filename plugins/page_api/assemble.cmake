# Assembles the page API from its per-plugin sources, run at build time:
#   cmake -DMODULES=<name>=<source without extension>|... -DOUT=<dir> -P assemble.cmake
# Each source <base>.mjs is an ES module with its declarations in <base>.d.ts.
# It imports other parts of the API on single lines ("import { a, b as c } from
# './core.js'") and exports only by "export function", "export async function",
# "export class" or "export const". Writes:
#   <OUT>/module/<name>.js, <name>.d.ts, index.js, index.d.ts, global.d.ts
#     the ES module form an application's frontend build imports;
#   <OUT>/global/<name>.js
#     the global API script of each part, which hangs the part's exports on
#     window.__VELORO__.<name>; the scripts run in the order given.
string(REPLACE "|" ";" modules "${MODULES}")
set(index_js "// The page API, one namespace per plugin.\n")
set(index_dts "${index_js}")

foreach(entry IN LISTS modules)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 base)
  file(READ "${base}.mjs" source)
  configure_file("${base}.mjs" "${OUT}/module/${name}.js" COPYONLY)
  configure_file("${base}.d.ts" "${OUT}/module/${name}.d.ts" COPYONLY)
  string(APPEND index_js "export * as ${name} from './${name}.js'\n")
  string(APPEND index_dts "export * as ${name} from './${name}.js'\n")

  # The exported names, in source order.
  string(REGEX MATCHALL "\nexport (async function|function|class|const) +[A-Za-z_$][A-Za-z0-9_$]*" declarations "\n${source}")
  set(names "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE ".* ([A-Za-z_$][A-Za-z0-9_$]*)$" "\\1" exported "${declaration}")
    list(APPEND names "${exported}")
  endforeach()
  list(JOIN names ", " exports)

  # Imports become reads of the parts already on window.__VELORO__.
  string(REGEX REPLACE "(^|\n)import {([^}\n]*)} from '\\./([a-z_]+)\\.js'" "\\1const {\\2} = api.\\3" script "${source}")
  string(REGEX REPLACE "(const {[^}\n]*) as ([^}\n]*} = api\\.)" "\\1: \\2" script "${script}")
  string(REGEX REPLACE "(const {[^}\n]*) as ([^}\n]*} = api\\.)" "\\1: \\2" script "${script}")
  string(REGEX REPLACE "(^|\n)export (async function|function|class|const) " "\\1\\2 " script "${script}")
  file(WRITE "${OUT}/global/${name}.js"
    ";(function () {\n"
    "if (!window.__VELORO__) Object.defineProperty(window, '__VELORO__', { value: {}, enumerable: true })\n"
    "const api = window.__VELORO__\n"
    "${script}\n"
    "api.${name} = Object.freeze({ ${exports} })\n"
    "})()\n")
endforeach()

file(WRITE "${OUT}/module/index.js" "${index_js}")
file(WRITE "${OUT}/module/index.d.ts" "${index_dts}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/global.d.ts" "${OUT}/module/global.d.ts" COPYONLY)
