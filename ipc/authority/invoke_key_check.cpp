/*
 * Folds a length mismatch and the byte differences into one value, which has to be zero at the
 * end.
 */
#include "ipc/authority/invoke_key_check.hpp"

namespace veloro::ipc {

bool is_invoke_key(std::string_view given, std::string_view expected) {
  // Also keeps the modulo below from dividing by zero.
  if (expected.empty()) return false;
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
  }
  return difference == 0;
}

}  // namespace veloro::ipc
