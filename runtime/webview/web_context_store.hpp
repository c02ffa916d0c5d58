#pragma once
// One WebKit web context per data directory.
namespace veloro::runtime {
class WebContextStore {
 public:
  virtual ~WebContextStore() = default;
};
}  // namespace veloro::runtime
