/*
 * Turns the JSON a page sends about menus into typed records, checking types on the way. The field
 * helpers return an error text or nothing, so an empty result means success, while the public
 * readers return a value or a message. Item entries are read by trying one form after another, and
 * submenus recurse through `read_entries`. An entry that fits no form loses its detailed errors to
 * one general message, whereas `read_new_options` passes on the message of the first field that
 * fails.
 */
#include "plugins/menu/menu_payloads.hpp"

#include "core/config/json_reader.hpp"
#include "ipc/channels/channel_reference.hpp"

namespace veloro::plugins::menu {

namespace json = config::json;

namespace {

constexpr const char* kNoItemForm = "data did not match any variant of untagged enum MenuItemPayloadKind";
constexpr const char* kNoIconForm = "data did not match any variant of untagged enum Icon";

// An optional field: absent and null leave `out` empty; a value of the
// wrong type is the reader's message.
template <class T, class ReadFn>
std::optional<std::string> optional_field(const Json& object, const char* key, std::optional<T>& out, ReadFn read) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  auto value = read(*found);
  // `out` is assigned only after a successful read, so a failed field leaves it as it was.
  if (!value) return value.error();
  out = std::move(*value);
  return std::nullopt;
}

// A required field: absent or null is "missing field `key`".
template <class T, class ReadFn>
std::optional<std::string> required_field(const Json& object, const char* key, T& out, ReadFn read) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return json::missing_field(key);
  auto value = read(*found);
  if (!value) return value.error();
  out = std::move(*value);
  return std::nullopt;
}

// The first element that is not a string fails the whole list, so a partial list is never
// returned.
Read<std::vector<std::string>> read_strings(const Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : value) {
    auto text = json::read_string(item);
    if (!text) return std::unexpected(text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

Read<AboutArgument> read_about(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct AboutMetadata"));
  AboutArgument about;
  auto& m = about.metadata;
  // Pairs each JSON key with the address of its field in `about`, so one loop reads all the plain
  // texts. The keys are camelCase where the fields use underscores, as in `shortVersion` and
  // `short_version`.
  const std::pair<const char*, std::optional<std::string>*> texts[] = {
      {"name", &m.name},           {"version", &m.version},         {"shortVersion", &m.short_version},
      {"comments", &m.comments},   {"copyright", &m.copyright},     {"license", &m.license},
      {"website", &m.website},     {"websiteLabel", &m.website_label}, {"credits", &m.credits},
  };
  for (const auto& [key, field] : texts) {
    if (auto e = optional_field(value, key, *field, json::read_string)) return std::unexpected(*e);
  }
  if (auto e = optional_field(value, "authors", m.authors, read_strings)) return std::unexpected(*e);
  // The icon goes beside the metadata and not into it, because at this stage it is still an
  // unresolved image argument.
  if (auto e = optional_field(value, "icon", about.icon, image::read_image_argument)) return std::unexpected(*e);
  return about;
}

// One entry, or nothing when no form fits.
std::optional<ItemPayload> read_entry(const Json& value);

Read<std::vector<ItemPayload>> read_entries(const Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<ItemPayload> items;
  for (const auto& entry : value) {
    auto item = read_entry(entry);
    // One entry without a fitting form rejects the whole list, and the message does not say which
    // entry it was.
    if (!item) return std::unexpected(kNoItemForm);
    items.push_back(std::move(*item));
  }
  return items;
}

// Reads a reference to an object the page already holds: [7, "Check"] gives rid 7 and kind Check.
// Any other length, a bad number or an unknown kind yields nothing. Whether the rid exists is not
// checked here.
std::optional<ItemPayload> existing_entry(const Json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  auto rid = json::read_u32(value[0]);
  auto kind = read_kind(value[1]);
  if (!rid || !kind) return std::nullopt;
  ItemPayload item;
  item.form = ItemPayload::Form::Existing;
  item.rid = *rid;
  item.kind = *kind;
  return item;
}

// The fields the text item forms share: handler, id, text, enabled, and
// the accelerator where the form has one.
bool read_common(const Json& value, ItemPayload& item, bool with_accelerator) {
  // Only the callback id: a channel made here and dropped with a form that
  // does not fit would tell the page its channel had ended.
  auto read_channel = [](const Json& v) -> Read<uint32_t> {
    if (!v.is_string()) return std::unexpected(json::invalid_type(v, "a string"));
    return ipc::parse_channel_reference(v.get_ref<const std::string&>());
  };
  std::optional<bool> enabled;
  // The field helpers return an error when they fail, so a true condition here means failure, the
  // reverse of this function's own result.
  if (optional_field(value, "handler", item.handler, read_channel)) return false;
  if (optional_field(value, "id", item.id, json::read_string)) return false;
  if (required_field(value, "text", item.text, json::read_string)) return false;
  if (optional_field(value, "enabled", enabled, json::read_bool)) return false;
  // An item is enabled unless the page says otherwise; absent and null both count as true.
  item.enabled = enabled.value_or(true);
  if (with_accelerator && optional_field(value, "accelerator", item.accelerator, json::read_string)) return false;
  return true;
}

// The order of the attempts decides what an entry becomes, since extra keys are ignored. {"text":
// "Wrap", "checked": true} would also fit the plain item form, so Check has to be tried before it.
// Each attempt fills a fresh `ItemPayload`, which keeps fields of a failed form out of the next
// one.
std::optional<ItemPayload> read_entry(const Json& value) {
  if (auto existing = existing_entry(value)) return existing;
  if (!value.is_object()) return std::nullopt;

  // An `item` that reads well settles the form even when `checked` or `items` is present too. If
  // it does not read, the entry goes on to the later forms.
  if (ItemPayload item; !required_field(value, "item", item.predefined, read_predefined) &&
                        !optional_field(value, "text", item.predefined_text, json::read_string)) {
    item.form = ItemPayload::Form::Predefined;
    return item;
  }
  if (ItemPayload item; read_common(value, item, true) &&
                        !required_field(value, "checked", item.checked, json::read_bool)) {
    item.form = ItemPayload::Form::Check;
    return item;
  }
  // Submenus have no accelerator, so that key is neither read nor checked. The icon is optional
  // here and required by the Icon form below, so an entry with both `items` and `icon` must be
  // tried as a submenu first.
  if (ItemPayload item; read_common(value, item, false) &&
                        !required_field(value, "items", item.items,
                                        [](const Json& v) { return read_entries(v); }) &&
                        !optional_field(value, "icon", item.icon, read_icon)) {
    item.form = ItemPayload::Form::Submenu;
    return item;
  }
  if (ItemPayload item; read_common(value, item, true) &&
                        !required_field(value, "icon", item.icon, [](const Json& v) { return read_icon(v); })) {
    item.form = ItemPayload::Form::Icon;
    return item;
  }
  // The widest form comes last: it asks only for `text` and for valid types in the shared fields
  // and the accelerator.
  if (ItemPayload item; read_common(value, item, true)) {
    item.form = ItemPayload::Form::Item;
    return item;
  }
  return std::nullopt;
}

}  // namespace

Read<layer::Kind> read_kind(const Json& value) {
  auto text = json::read_string(value);
  if (!text) return std::unexpected(text.error());
  auto kind = layer::kind_from_name(*text);
  if (!kind) {
    return std::unexpected(
        json::unknown_variant(*text, {"Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon"}));
  }
  return *kind;
}

Read<IconArgument> read_icon(const Json& value) {
  // Native names are tested first, so a string that is such a name is never read as an image
  // argument.
  if (value.is_string() && layer::is_native_icon_name(value.get<std::string>())) {
    return layer::NativeIcon{value.get<std::string>()};
  }
  auto image = image::read_image_argument(value);
  // The image reader's own message is replaced, since the value failed as a name as well as an
  // image.
  if (!image) return std::unexpected(kNoIconForm);
  return IconArgument(std::move(*image));
}

// Accepts a bare name such as "Copy", or an object whose single key is "About" and whose value is
// the metadata.
Read<PredefinedArgument> read_predefined(const Json& value) {
  if (value.is_string()) {
    auto name = value.get<std::string>();
    auto item = layer::predefined_from_name(name);
    if (!item) {
      std::string message = "unknown variant `" + name + "`, expected one of ";
      bool first = true;
      // Lists every known name in the layer's order, with a comma before each one except the
      // first.
      for (auto known : layer::predefined_names()) {
        message += std::string(first ? "" : ", ") + "`" + std::string(known) + "`";
        first = false;
      }
      return std::unexpected(message);
    }
    // About always carries an `AboutArgument`, empty when the page gave no metadata, while the
    // other items carry none. "About" and {"About": null} therefore give the same result.
    if (*item == layer::Predefined::About) return PredefinedArgument{*item, AboutArgument{}};
    return PredefinedArgument{*item, std::nullopt};
  }
  if (value.is_object() && value.size() == 1 && value.contains("About")) {
    const Json& metadata = value["About"];
    if (metadata.is_null()) return PredefinedArgument{layer::Predefined::About, AboutArgument{}};
    auto about = read_about(metadata);
    if (!about) return std::unexpected(about.error());
    return PredefinedArgument{layer::Predefined::About, std::move(*about)};
  }
  return std::unexpected(json::invalid_type(value, "enum PredefinedMenuItemKind"));
}

Read<std::vector<ItemPayload>> read_items(const Json& value) {
  return read_entries(value);
}

// Null stands for no options and yields the defaults. Fields are read in a fixed order and the
// first bad one ends the read, so only one error is reported.
Read<NewOptions> read_new_options(const Json& value) {
  NewOptions options;
  if (value.is_null()) return options;
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct NewOptions"));
  auto fail = [](const std::string& message) { return std::unexpected(message); };
  if (auto e = optional_field(value, "id", options.id, json::read_string)) return fail(*e);
  if (auto e = optional_field(value, "text", options.text, json::read_string)) return fail(*e);
  if (auto e = optional_field(value, "enabled", options.enabled, json::read_bool)) return fail(*e);
  if (auto e = optional_field(value, "checked", options.checked, json::read_bool)) return fail(*e);
  if (auto e = optional_field(value, "accelerator", options.accelerator, json::read_string)) return fail(*e);
  if (auto e = optional_field(value, "item", options.item, read_predefined)) return fail(*e);
  if (auto e = optional_field(value, "icon", options.icon, read_icon)) return fail(*e);
  // `options.items` is a plain vector, so the optional is held locally; absent or null `items`
  // leaves the list empty.
  std::optional<std::vector<ItemPayload>> items;
  if (auto e = optional_field(value, "items", items, [](const Json& v) { return read_entries(v); })) {
    return fail(*e);
  }
  if (items) options.items = std::move(*items);
  return options;
}

}  // namespace veloro::plugins::menu
