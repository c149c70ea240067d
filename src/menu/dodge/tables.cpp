// The built-in dodge tables and the lookups on their entries.
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "base/fatal.h"
#include "menu/dodge/model.h"

// assets/tables/dodge.json, linked in by the build.
extern "C" const unsigned char plinq_dodge_tables[];
// Marks the end of the data: the length is the distance between the two symbols, so this one has
// to be placed directly after the table's last byte.
extern "C" const unsigned char plinq_dodge_tables_end[];

namespace plinq {
namespace {

constexpr std::string_view ITEM_PREFIX = "item_";

// Copies the array out. A missing key or a value of another type gives an empty list, not an
// error.
std::vector<Json> array_items(const Json& root, const char* key) {
  auto it = root.find(key);
  if (it == root.end() || !it->is_array()) return {};
  return it->get<std::vector<Json>>();
}

// A text member of an object entry, else the empty text.
std::string_view text_of(const Json& entry, const char* key) {
  if (!entry.is_object()) return {};
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return {};
  // The view points into the entry's own string, so it is valid only while that entry lives
  // unchanged.
  return it->get_ref<const std::string&>();
}

// The first entry with this id wins. The pointer leads into the static tables, so callers may keep
// it without owning anything.
const Json* find_escape(std::string_view id) {
  for (const Json& e : DODGE_TABLES->escapes)
    if (e.is_object()) {
      auto it = e.find("id");
      if (it != e.end() && it->is_string() && it->get_ref<const std::string&>() == id) return &e;
    }
  return nullptr;
}

std::string to_utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

// nullopt means only that the text did not parse. Valid JSON that is not an object gives empty
// tables.
std::optional<DodgeTables> dodge_tables_from_text(std::string_view text) {
  std::optional<Json> root = parse_json(text);
  if (!root) return std::nullopt;
  DodgeTables tables;
  if (root->is_object()) {
    tables.escapes = array_items(*root, "escapes");
    tables.spells = array_items(*root, "spells");
  }
  return tables;
}

DodgeTables build_dodge_tables(std::string_view text) {
  std::optional<DodgeTables> tables = dodge_tables_from_text(text);
  // The optional is dereferenced right after this, so fatal must not return.
  if (!tables) fatal("parse of the built-in dodge tables");
  return std::move(*tables);
}

const DodgeTables& DodgeTablesAccess::operator*() const {
  // Parsed on the first access. Initialising a function-local static is thread-safe and happens
  // once, so later calls only hand out the same reference.
  static const DodgeTables tables = build_dodge_tables(std::string_view(
      reinterpret_cast<const char*>(plinq_dodge_tables),
      static_cast<size_t>(plinq_dodge_tables_end - plinq_dodge_tables)));
  return tables;
}

// The bare prefix "item_" also counts as an item id, while "item" does not.
bool is_item_id(std::string_view id) { return id.size() >= ITEM_PREFIX.size() && id.starts_with(ITEM_PREFIX); }

bool is_item(const Json& entry) { return entry.is_object() && is_item_id(text_of(entry, "id")); }

// Unlike find_escape, the scan goes on past a matching id without the flag, so one duplicate with
// "ally" true is enough. Only a boolean true counts, not 1 or a text.
bool is_ally(std::string_view id) {
  for (const Json& e : DODGE_TABLES->escapes) {
    if (!e.is_object() || text_of(e, "id") != id) continue;
    auto ally = e.find("ally");
    if (ally != e.end() && ally->is_boolean() && ally->get<bool>()) return true;
  }
  return false;
}

std::string capitalize_word(std::string_view word) {
  if (word.empty()) return {};
  int32_t end = 0;
  UChar32 c = 0;
  // Decodes one code point and moves end past it. Four bytes are the longest UTF-8 sequence, so
  // the cap never cuts a valid character and keeps the length within int32_t.
  U8_NEXT(word.data(), end, static_cast<int32_t>(std::min<size_t>(word.size(), 4)), c);
  if (c < 0) return std::string(word);  // not UTF-8: kept as it came
  icu::UnicodeString first(c);
  // The root locale keeps the result the same on every system; under Turkish rules "i" would
  // become a dotted capital. The result may be longer than the input, as "ß" becomes "SS", so the
  // tail is appended rather than written in place.
  first.toUpper(icu::Locale::getRoot());
  return to_utf8(first).append(word.substr(static_cast<size_t>(end)));
}

std::string lower_case(std::string_view text) {
  // StringPiece takes a 32-bit length, hence the cap before the cast.
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX))));
  s.toLower(icu::Locale::getRoot());
  return to_utf8(s);
}

// Capitalizes each part between underscores and joins them with spaces: "ember_spirit" gives
// "Ember Spirit". Empty parts are kept, so a double underscore gives two spaces.
std::string humanize_id(std::string_view id) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t cut = id.find('_', start);
    out += capitalize_word(id.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return out;
    out += ' ';
    start = cut + 1;
  }
}

// The table's own name wins if it is a text. Otherwise the name is built from the id with the item
// prefix removed, as often as it repeats: "item_black_king_bar" gives "Black King Bar".
std::string display_name(std::string_view id) {
  if (const Json* e = find_escape(id)) {
    auto n = e->find("n");
    if (n != e->end() && n->is_string()) return n->get<std::string>();
  }
  while (id.starts_with(ITEM_PREFIX)) id.remove_prefix(ITEM_PREFIX.size());
  return humanize_id(id);
}

std::string ability_icon_name(const Json& entry) {
  std::string_view id = text_of(entry, "id");
  if (is_item_id(id)) return std::string(id);
  return "spell_" + std::string(id);
}

// Repeated names are pushed as they come; all_ability_keys removes them.
void push_hero_icon_names(std::vector<std::string>& names, std::span<const Json> spells) {
  for (const Json& s : spells) {
    std::string_view h = text_of(s, "h");
    if (!h.empty()) names.push_back("mm_" + std::string(h));
  }
}

std::vector<std::string> all_ability_keys() {
  std::vector<std::string> keys;
  for (const Json& s : DODGE_TABLES->spells) keys.push_back(ability_icon_name(s));
  for (const Json& e : DODGE_TABLES->escapes) keys.push_back(ability_icon_name(e));
  push_hero_icon_names(keys, DODGE_TABLES->spells);
  // Sorting is needed first because unique drops only equal neighbours.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

bool search_match(const Json& entry, std::string_view query) {
  if (query.empty()) return true;
  // Both texts are joined by a space and searched as one, so a query may run from the end of "n"
  // into the start of "h".
  std::string text(text_of(entry, "n"));
  text += ' ';
  text += text_of(entry, "h");
  return lower_case(text).find(query) != std::string::npos;
}

std::vector<Json> collect_items(std::span<const Json> list) {
  std::vector<Json> out;
  for (const Json& e : list)
    if (is_item(e)) out.push_back(e);
  return out;
}

std::vector<Json> collect_search_matches(std::span<const Json> list, std::string_view query) {
  std::vector<Json> out;
  for (const Json& e : list)
    if (search_match(e, query)) out.push_back(e);
  return out;
}

}  // namespace plinq
