// Hero names, the small lookups every card and layer shares, and the charge filter.
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {

const std::array<HeroDisplayName, 21> HERO_DISPLAY_NAMES = {{
    {"antimage", "Anti-Mage"},
    {"zuus", "Zeus"},
    {"nevermore", "Shadow Fiend"},
    {"shredder", "Timbersaw"},
    {"windrunner", "Windranger"},
    {"obsidian_destroyer", "Outworld Destroyer"},
    {"skeleton_king", "Wraith King"},
    {"queenofpain", "Queen of Pain"},
    {"rattletrap", "Clockwerk"},
    {"furion", "Nature\u2019s Prophet"},
    {"wisp", "Io"},
    {"vengefulspirit", "Vengeful Spirit"},
    {"magnataur", "Magnus"},
    {"life_stealer", "Lifestealer"},
    {"doom_bringer", "Doom"},
    {"treant", "Treant Protector"},
    {"centaur", "Centaur Warrunner"},
    {"necrolyte", "Necrophos"},
    {"abyssal_underlord", "Underlord"},
    {"keeper_of_the_light", "Keeper of the Light"},
    {"templar_assassin", "Templar Assassin"},
}};

namespace {

// Byte length of the UTF-8 sequence starting with `lead` (1 for anything malformed).
size_t utf8_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

// Where the pieces of a display name go: a growing text, or a fixed buffer that keeps the
// pieces that fit (a piece is never split, so no character is cut in half).
struct StringSink {
  std::string& out;
  void append(std::string_view s) { out.append(s); }
};
struct SpanSink {
  std::span<char> buf;
  size_t len = 0;
  bool full = false;
  void append(std::string_view s) {
    if (full || s.size() > buf.size() - len) {
      full = true;
      return;
    }
    if (!s.empty()) std::memcpy(buf.data() + len, s.data(), s.size());
    len += s.size();
  }
};

// Appends `piece` with its first character upper-cased by the full Unicode mapping.
template <class Sink>
void append_capitalised(Sink& out, std::string_view piece) {
  if (piece.empty()) return;
  unsigned char lead = static_cast<unsigned char>(piece[0]);
  if (lead < 0x80) {
    char first = (lead >= 'a' && lead <= 'z') ? static_cast<char>(lead - 'a' + 'A') : piece[0];
    out.append(std::string_view(&first, 1));
    out.append(piece.substr(1));
    return;
  }
  size_t n = std::min(utf8_length(lead), piece.size());
  UErrorCode err = U_ZERO_ERROR;
  UChar wide[4];
  int32_t wide_len = 0;
  u_strFromUTF8(wide, 4, &wide_len, piece.data(), static_cast<int32_t>(n), &err);
  UChar upper[8];
  int32_t upper_len = U_SUCCESS(err) ? u_strToUpper(upper, 8, wide, wide_len, "", &err) : 0;
  char bytes[32];
  int32_t bytes_len = 0;
  if (U_SUCCESS(err)) u_strToUTF8(bytes, sizeof bytes, &bytes_len, upper, upper_len, &err);
  if (U_SUCCESS(err)) {
    out.append(std::string_view(bytes, static_cast<size_t>(bytes_len)));
  } else {
    out.append(piece.substr(0, n));  // not valid UTF-8: kept as it came
  }
  out.append(piece.substr(n));
}

template <class Sink>
void append_display_name(Sink& out, std::string_view short_name) {
  short_name = limit_snapshot_name(short_name);
  for (const HeroDisplayName& h : HERO_DISPLAY_NAMES) {
    if (h.short_name == short_name) {
      out.append(h.display);
      return;
    }
  }
  size_t start = 0;
  while (true) {
    size_t cut = short_name.find('_', start);
    append_capitalised(out, short_name.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) break;
    out.append(" ");
    start = cut + 1;
  }
}

}  // namespace

NameBuf& NameBuf::append(std::string_view s) {
  if (overflow_ || s.size() > CAPACITY - len_) {
    overflow_ = true;
    return *this;
  }
  if (!s.empty()) std::memcpy(buf_ + len_, s.data(), s.size());
  len_ += s.size();
  return *this;
}

std::span<const std::string_view> NameRefs::slots() const {
  return heap_.empty() ? std::span<const std::string_view>(inline_) : std::span<const std::string_view>(heap_);
}

std::span<std::string_view> NameRefs::slots() {
  return heap_.empty() ? std::span<std::string_view>(inline_) : std::span<std::string_view>(heap_);
}

namespace {

// The slot holding `name`, or the free slot where it belongs. The table is never full.
template <class Slot>
Slot& probe(std::span<Slot> table, std::string_view name) {
  const size_t mask = table.size() - 1;  // a power of two
  for (size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask) {
    Slot& slot = table[i];
    if (slot.data() == nullptr || slot == name) return slot;
  }
}

}  // namespace

void NameRefs::grow() {
  std::vector<std::string_view> bigger(slots().size() * 2);
  for (std::string_view name : slots())
    if (name.data() != nullptr) probe(std::span<std::string_view>(bigger), name) = name;
  heap_ = std::move(bigger);
}

void NameRefs::insert(std::string_view name) {
  if (name.data() == nullptr) name = std::string_view("", 0);
  std::string_view& slot = probe(slots(), name);
  if (slot.data() != nullptr) return;
  slot = name;
  if (++count_ * 2 > slots().size()) grow();
}

// A table that grew is kept, emptied: the record reads every snapshot into the same sets.
void NameRefs::clear() {
  inline_ = {};
  std::fill(heap_.begin(), heap_.end(), std::string_view());
  count_ = 0;
}

bool NameRefs::contains(std::string_view name) const {
  if (name.data() == nullptr) name = std::string_view("", 0);
  return probe(slots(), name).data() != nullptr;
}

std::string_view limit_snapshot_name(std::string_view name) {
  size_t at = 0;
  for (size_t chars = 0; at < name.size() && chars < SNAPSHOT_NAME_MAX_CHARS; ++chars) {
    at += std::min(utf8_length(static_cast<unsigned char>(name[at])), name.size() - at);
  }
  return name.substr(0, at);
}

std::string hero_display_name(std::string_view short_name) {
  std::string out;
  out.reserve(std::min(short_name.size(), 4 * SNAPSHOT_NAME_MAX_CHARS) + 4);
  StringSink sink{out};
  append_display_name(sink, short_name);
  return out;
}

std::string_view hero_display_name(std::string_view short_name, std::span<char> buf) {
  SpanSink sink{buf};
  append_display_name(sink, short_name);
  return {buf.data(), sink.len};
}

NotificationWho notification_who(std::string_view name, const TextSet& enemy_names) {
  if (name.empty() || name == "?") return {"rn_8", "Кто-то", 0, TONE_WARN};
  std::string_view s = hero_short_name(name);
  return {"mm_" + std::string(limit_snapshot_name(s)), hero_display_name(s), 1,
          enemy_names.contains(name) ? TONE_BAD : TONE_TP};
}

TextSet team_name_set(const Json& heroes, int64_t team) {
  TextSet out;
  if (!heroes.is_array()) return out;
  for (const Json& h : heroes) {
    if (snap_int(h, "tm") == team) out.emplace(snap_text(h, "n"));
  }
  return out;
}

NameRefs team_name_refs(const Json& heroes, int64_t team) {
  NameRefs out;
  if (!heroes.is_array()) return out;
  for (const Json& h : heroes) {
    if (!h.is_object() || snap_int(h, "tm") != team) continue;
    const Json& n = snap_member(h, "n");
    if (n.is_string()) out.insert(n.get_ref<const std::string&>());
  }
  return out;
}

const Json* active_charge(const Json& snap, const SettingsStore& settings) {
  return active_charge(snap, settings.get("chargeOff"));
}

const Json* active_charge(const Json& snap, const Json& off) {
  const Json& c = snap_member(snap, "charge");
  if (!c.is_object()) return nullptr;
  std::string_view tg = snap_text(c, "tg");
  if (tg.empty()) return &c;
  // "gs" compared by JSON form: a muted match id 7 does not mute a match 7.0.
  const Json* stored_gs = nullptr;
  if (off.is_object()) {
    auto it = off.find("gs");
    if (it != off.end()) stored_gs = &*it;
  }
  if (!same_match_id(snap, stored_gs)) return &c;
  const Json& muted = snap_member(snap_member(off, "ids"), hero_short_name(tg));
  return muted.is_boolean() && muted.get<bool>() ? nullptr : &c;
}

bool notify_enabled(const SettingsStore& settings, std::string_view kind) {
  const Json& notify = settings.get("notify");
  if (!notify.is_object()) return true;
  auto it = notify.find(kind);
  if (it == notify.end() || it->is_null()) return true;
  // Only a boolean is a switch; the panel hides cards under any other stored value, so samples
  // of such a kind would never show.
  return it->is_boolean() && it->get<bool>();
}

std::string id_decimal(double v) {
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace plinq
