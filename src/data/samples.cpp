#include "data/samples.h"

#include <cmath>
#include <string>

#include "data/snapshot.h"

namespace plinq {

constexpr std::array<SampleHero, 5> DEMO_HEROES = {{
    {"phantom_assassin",
     {"phantom_assassin_stifling_dagger", "phantom_assassin_phantom_strike", "phantom_assassin_blur",
      "phantom_assassin_coup_de_grace"},
     13, 17, 12},
    {"lion", {"lion_impale", "lion_voodoo", "lion_mana_drain", "lion_finger_of_death"}, 47, 51.5, 31},
    {"axe", {"axe_berserkers_call", "axe_battle_hunger", "axe_counter_helix", "axe_culling_blade"}, 80.5, 72, 52},
    {"lina", {"lina_dragon_slave", "lina_light_strike_array", "lina_fiery_soul", "lina_laguna_blade"}, 62, 28, 74},
    {"crystal_maiden",
     {"crystal_maiden_crystal_nova", "crystal_maiden_frostbite", "crystal_maiden_brilliance_aura",
      "crystal_maiden_freezing_field"},
     30, 70, 20},
}};

constexpr std::array<SampleHero, 5> PREVIEW_HEROES = {{
    {DEMO_HEROES[0].name, DEMO_HEROES[0].abilities, 27, 34, 12},
    {DEMO_HEROES[1].name, DEMO_HEROES[1].abilities, 55, 40, 38},
    {DEMO_HEROES[2].name, DEMO_HEROES[2].abilities, 79, 36, 62},
    {DEMO_HEROES[3].name, DEMO_HEROES[3].abilities, 62, 28, 0},
    {DEMO_HEROES[4].name, DEMO_HEROES[4].abilities, 56, 56, 0},
}};

namespace {

// A computed value: a JSON float, or null when not finite.
Json num(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// The writers below set members of an object in place: a member that is there already is
// overwritten (a number over a number, an equal text left alone), so a sample written again for
// a later time allocates nothing. Written into a null value, they build the sample from nothing.
Json& object_at(Json& v) {
  if (!v.is_object()) v = Json::object();
  return v;
}

// `a` followed by `b` as the member's text.
void put_text(Json& obj, const char* key, std::string_view a, std::string_view b = {}) {
  Json& v = obj[key];
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() == a.size() + b.size() && s.starts_with(a) && s.ends_with(b)) return;
  }
  std::string text;
  text.reserve(a.size() + b.size());
  text.append(a).append(b);
  v = std::move(text);
}

// An array of exactly n elements, the first ones kept.
Json& array_of(Json& obj, const char* key, size_t n) {
  Json& a = obj[key];
  if (!a.is_array()) a = Json::array();
  while (a.size() > n) a.erase(a.size() - 1);
  while (a.size() < n) a.push_back(Json::object());
  return a;
}

// Writes "x"/"y" (or the given pair of keys) of a minimap percent point.
void put_point(Json& obj, double p, double q, const char* kx = "x", const char* ky = "y") {
  WorldPoint w = minimap_to_world(p, q);
  obj[kx] = num(w.x);
  obj[ky] = num(w.y);
}

Json at(Json obj, double p, double q) {
  put_point(obj, p, q);
  return obj;
}

void write_ability(Json& a, std::string_view id, int index, int slot, double t, SampleVariant variant) {
  double cd = 0.0;
  if (variant == SampleVariant::Demo && index == 3 && slot == 2) cd = 60 - sample_mod(t, 60);
  if (variant == SampleVariant::Preview && index == 3 && (slot == 2 || slot == 4))
    cd = 60 - sample_mod(13.0 * slot + t, 60);
  object_at(a);
  put_text(a, "id", id);
  a["lv"] = 1;
  a["u"] = index == 3 ? 1 : 0;
  a["cl"] = 60;
  a["cd"] = num(cd);
}

void write_hero(Json& h, const SampleHero& hero, int slot, double t, SampleVariant variant, double fog_max) {
  bool demo = variant == SampleVariant::Demo;
  bool visible = demo ? slot == 4 : (slot == 3 || slot == 4);
  double seen = demo ? t - sample_mod(2 * t + hero.phase, 90) : t - sample_mod(t + hero.phase, fog_max);
  double buyback = slot != 1 ? 0.0 : demo ? 300 - sample_mod(t, 30) : 300 - sample_mod(t, 300);

  object_at(h);
  put_text(h, "n", HERO_PREFIX, hero.name);
  h["tm"] = 3;  // the samples' own team is 2: every sample hero is an enemy
  h["sl"] = slot;
  h["a"] = 1;
  h["v"] = visible ? 1 : 0;
  put_point(h, hero.x_pct, hero.y_pct);
  h["s"] = num(seen);
  h["bb"] = num(buyback);
  Json& ab = array_of(h, "ab", 4);
  for (int i = 0; i < 4; ++i) write_ability(ab[static_cast<size_t>(i)], hero.abilities[i], i, slot, t, variant);
}

void write_heroes(Json& s, const std::array<SampleHero, 5>& table, double t, SampleVariant variant, double fog_max) {
  Json& h = array_of(s, "h", 5);
  for (int slot = 0; slot < 5; ++slot) write_hero(h[static_cast<size_t>(slot)], table[slot], slot, t, variant, fog_max);
}

// The members every sample starts from.
void write_base(Json& s, double t) {
  object_at(s);
  put_text(s, "st", "play");
  s["me"] = 2;
  s["t"] = num(t);
  s["gs"] = 0;
}

Json base_snapshot(double t) {
  Json s;
  write_base(s, t);
  return s;
}

void write_rosh(Json& s, int hp) {
  Json& r = object_at(s["rosh"]);
  r["a"] = 1;
  r["hp"] = hp;
  r["mhp"] = 6000;
}

double aegis_end(double t) { return t - sample_mod(t, 300) + 300; }
double glyph_left(double t) { return 120 - sample_mod(t, 120); }

void write_preview_charge(Json& charge, double t) {
  double c = sample_mod(t, 6);
  double e = c - sample_mod(c, 0.8);  // the last reported step
  WorldPoint from = minimap_to_world(74, 30);
  WorldPoint to = minimap_to_world(36, 52);
  object_at(charge);
  put_text(charge, "n", HERO_PREFIX, "spirit_breaker");
  put_text(charge, "tg", HERO_PREFIX, "lina");
  charge["st"] = num(t - c);
  charge["demo"] = 1;
  // The 7 s path runs 38 % and 22 % of the world across and down.
  charge["x"] = num(from.x - 7198.72 * e / 7);
  charge["y"] = num(from.y - 4167.68 * e / 7);
  charge["pt"] = num(t - c + e);
  charge["spd"] = num(1188.3029076899923);
  charge["tx"] = num(to.x);
  charge["ty"] = num(to.y);
}

// The preview sample of `page` written into `s`, which holds nothing or the sample of the same
// page at another time (or fog limit).
void write_preview(Json& s, std::string_view page, double t, double fog_max) {
  write_base(s, t);
  write_heroes(s, PREVIEW_HEROES, t, SampleVariant::Preview, fog_max);
  const bool tp = page == "tp", smoke = page == "smoke", scan = page == "scan", wards = page == "wards",
             lotus = page == "lotus", wis = page == "wis", timers = page == "timers" || page == "look";
  Json& tps = array_of(s, "tp", tp ? 1 : 0);
  Json& smokes = array_of(s, "smoke", smoke ? 1 : 0);
  Json& scans = array_of(s, "scans", scan ? 1 : 0);
  Json& ward_list = array_of(s, "wards", wards ? 2 : 0);
  Json& lotus_list = array_of(s, "lotus", lotus ? 1 : 0);
  Json& runes = array_of(s, "wis", wis ? 1 : 0);
  write_rosh(s, timers ? 3900 : 6000);

  if (tp) {
    Json& e = tps[0];
    put_text(e, "n", HERO_PREFIX, "crystal_maiden");
    e["st"] = num(t - sample_mod(t, 5));
    e["d"] = 3.5;
    put_point(e, 54, 30, "fx", "fy");
    put_point(e, 38, 52, "tx", "ty");
  } else if (smoke) {
    smokes[0]["st"] = num(t - sample_mod(t, 12));
    put_point(smokes[0], 46, 40);
  } else if (scan) {
    scans[0]["t"] = num(t - sample_mod(t, 9));
    put_point(scans[0], 70, 40);
  } else if (wards) {
    const char* kinds[] = {"obs", "sen"};
    const int radii[] = {1600, 900};
    const double places[][2] = {{44, 32}, {54, 54}};
    for (size_t i = 0; i < 2; ++i) {
      put_text(ward_list[i], "k", kinds[i]);
      ward_list[i]["r"] = radii[i];
      put_point(ward_list[i], places[i][0], places[i][1]);
    }
  } else if (lotus) {
    lotus_list[0]["n"] = 3;
    put_point(lotus_list[0], 10.16, 27.78);
  } else if (wis) {
    // A capture by a hero the service cannot name, in the second half of each 8 s cycle.
    Json& rune = runes[0];
    if (sample_mod(t, 8) < 4) {
      put_text(rune, "s", "yes");
      rune.erase("cap");
    } else {
      put_text(rune, "s", "no");
      put_text(rune, "cap", "?");
    }
    put_point(rune, 9.8, 45.95);
  } else if (page == "charge") {
    write_preview_charge(s["charge"], t);
  } else if (timers) {
    s["ae"] = num(aegis_end(t));
    s["gl"] = num(glyph_left(t));
    s["scn"] = page == "timers" ? 1 : 0;
  }
}

}  // namespace

WorldPoint minimap_to_world(double p, double q) {
  return {p / 100 * WORLD_SIZE - WORLD_HALF_SIZE, WORLD_HALF_SIZE - q / 100 * WORLD_SIZE};
}

double sample_mod(double t, double period) { return std::fmod(t, period); }

Json demo_ability_json(std::string_view id, int index, int slot, double t, SampleVariant variant) {
  Json a;
  write_ability(a, id, index, slot, t, variant);
  return a;
}

Json demo_hero_json(const SampleHero& hero, int slot, double t, SampleVariant variant, double fog_max) {
  Json h;
  write_hero(h, hero, slot, t, variant, fog_max);
  return h;
}

Json demo_snapshot(double t) {
  Json s = base_snapshot(t);
  write_heroes(s, DEMO_HEROES, t, SampleVariant::Demo, 90);

  Json tp = {{"n", std::string(HERO_PREFIX) + "antimage"}, {"st", num(t - sample_mod(t, 6))}, {"d", 3}};
  put_point(tp, 79.18, 23.61, "fx", "fy");
  put_point(tp, 52.67, 46.37, "tx", "ty");
  s["tp"] = Json::array({tp});
  s["smoke"] = Json::array({at({{"st", num(t - sample_mod(t, 14))}}, 38, 32)});
  s["scans"] = Json::array({at({{"t", num(t - sample_mod(t, 11))}}, 70, 40)});
  s["wards"] = Json::array({at({{"k", "obs"}, {"r", 1600}}, 33.5, 44), at({{"k", "sen"}, {"r", 900}}, 60.5, 60)});
  s["lotus"] = Json::array({at({{"n", 3}}, 10.16, 27.78), at({{"n", 2}}, 89.61, 73.25)});
  s["wis"] = Json::array(
      {at({{"s", "yes"}}, 7.31, 45.95), at({{"s", "no"}, {"cap", std::string(HERO_PREFIX) + "lion"}}, 93.11, 56.03)});
  write_rosh(s, 3900);
  s["ae"] = num(aegis_end(t));
  s["gl"] = num(glyph_left(t));
  s["scn"] = 1;
  return s;
}

Json marked_demo_snapshot(double t, int marks) {
  // Heroes the demo match does not have, so the marks share no countdown with its heroes.
  constexpr std::array<std::string_view, 16> NAMES = {
      "abaddon", "alchemist", "bane", "batrider", "beastmaster", "bloodseeker", "brewmaster", "bristleback",
      "chen", "clinkz", "dazzle", "enigma", "huskar", "jakiro", "kunkka", "lich"};
  Json s = demo_snapshot(t);
  for (int i = 0; i < marks; ++i) {
    const std::string_view name = NAMES[static_cast<size_t>(i) % NAMES.size()];
    // Spread over the map by two large primes; the wards mirror the marks across the diagonal.
    const double x = -8000 + (i * 7919 % 16000), y = -8000 + (i * 104729 % 16000);
    s["h"].push_back({{"n", std::string(HERO_PREFIX) + std::string(name)}, {"tm", 3}, {"sl", 10 + i}, {"a", 1},
                      {"v", 0}, {"x", x}, {"y", y}, {"s", num(t - sample_mod(t + i, 90))}});
    s["wards"].push_back({{"k", i % 2 ? "obs" : "sen"}, {"x", y}, {"y", x}});
  }
  return s;
}

Json preview_snapshot(std::string_view page, double t, double fog_max) {
  Json s;
  write_preview(s, page, t, fog_max);
  return s;
}

const Json& PreviewSample::at(std::string_view page, double t, double fog_max) {
  // Another page's sample has other members: it is made afresh.
  if (page != page_) {
    snapshot_ = nullptr;
    page_.assign(page);
  }
  write_preview(snapshot_, page, t, fog_max);
  return snapshot_;
}

}  // namespace plinq
