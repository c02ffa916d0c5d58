#pragma once
// Readable names of C++ types, for fatal messages and resource names.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace veloro {

inline std::string demangle(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

template <class T>
std::string type_name() {
  return demangle(typeid(T));
}

}  // namespace veloro
