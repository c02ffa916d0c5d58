#pragma once
// The permissions the opener declares, as data: what a capability may grant
// or deny, and the scope that comes with some of them.
#include <string>
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::opener {

using ipc::Permission;

// Every permission of the plugin, in declaration order.
const std::vector<Permission>& opener_permissions();

// The identifiers of the default permission set.
const std::vector<std::string>& default_permission_set();

// The scope the default permission set brings (the URL entries of
// `allow-default-urls`). It applies only where a grant carries it; a grant
// without a scope never falls back to it.
const ipc::ScopeLists& default_permission_scope();

}  // namespace veloro::plugins::opener
