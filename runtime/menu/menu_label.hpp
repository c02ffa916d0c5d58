#pragma once
// Item labels as pages write them ("&File", "Save && Quit", "snake_case")
// and as GTK reads mnemonics ("_File", "Save & Quit", "snake__case").
#include <string>
#include <string_view>

namespace veloro::runtime::menu {

// Every "_" doubled so it shows as itself; "&&" a literal "&"; any other "&"
// marks the next character as the mnemonic (a lone "&" at the end is dropped).
std::string gtk_mnemonic_label(std::string_view text);

}  // namespace veloro::runtime::menu
