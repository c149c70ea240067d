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

Json heroes(const std::array<SampleHero, 5>& table, double t, SampleVariant variant, double fog_max) {
  Json h = Json::array();
  for (int slot = 0; slot < 5; ++slot) h.push_back(demo_hero_json(table[slot], slot, t, variant, fog_max));
  return h;
}

// The members every sample starts from.
Json base_snapshot(double t) {
  Json s = Json::object();
  s["st"] = "play";
  s["me"] = 2;
  s["t"] = num(t);
  s["gs"] = 0;
  return s;
}

double aegis_end(double t) { return t - sample_mod(t, 300) + 300; }
double glyph_left(double t) { return 120 - sample_mod(t, 120); }

Json preview_charge(double t) {
  double c = sample_mod(t, 6);
  double e = c - sample_mod(c, 0.8);  // the last reported step
  WorldPoint from = minimap_to_world(74, 30);
  WorldPoint to = minimap_to_world(36, 52);
  Json charge = Json::object();
  charge["n"] = std::string(HERO_PREFIX) + "spirit_breaker";
  charge["tg"] = std::string(HERO_PREFIX) + "lina";
  charge["st"] = num(t - c);
  charge["demo"] = 1;
  // The 7 s path runs 38 % and 22 % of the world across and down.
  charge["x"] = num(from.x - 7198.72 * e / 7);
  charge["y"] = num(from.y - 4167.68 * e / 7);
  charge["pt"] = num(t - c + e);
  charge["spd"] = num(1188.3029076899923);
  charge["tx"] = num(to.x);
  charge["ty"] = num(to.y);
  return charge;
}

}  // namespace

WorldPoint minimap_to_world(double p, double q) {
  return {p / 100 * WORLD_SIZE - WORLD_HALF_SIZE, WORLD_HALF_SIZE - q / 100 * WORLD_SIZE};
}

double sample_mod(double t, double period) { return std::fmod(t, period); }

Json demo_ability_json(std::string_view id, int index, int slot, double t, SampleVariant variant) {
  double cd = 0.0;
  if (variant == SampleVariant::Demo && index == 3 && slot == 2) cd = 60 - sample_mod(t, 60);
  if (variant == SampleVariant::Preview && index == 3 && (slot == 2 || slot == 4))
    cd = 60 - sample_mod(13.0 * slot + t, 60);
  Json a = Json::object();
  a["id"] = std::string(id);
  a["lv"] = 1;
  a["u"] = index == 3 ? 1 : 0;
  a["cl"] = 60;
  a["cd"] = num(cd);
  return a;
}

Json demo_hero_json(const SampleHero& hero, int slot, double t, SampleVariant variant, double fog_max) {
  bool demo = variant == SampleVariant::Demo;
  bool visible = demo ? slot == 4 : (slot == 3 || slot == 4);
  double seen = demo ? t - sample_mod(2 * t + hero.phase, 90) : t - sample_mod(t + hero.phase, fog_max);
  double buyback = slot != 1 ? 0.0 : demo ? 300 - sample_mod(t, 30) : 300 - sample_mod(t, 300);

  Json h = Json::object();
  h["n"] = std::string(HERO_PREFIX) + std::string(hero.name);
  h["tm"] = 3;  // the samples' own team is 2: every sample hero is an enemy
  h["sl"] = slot;
  h["a"] = 1;
  h["v"] = visible ? 1 : 0;
  put_point(h, hero.x_pct, hero.y_pct);
  h["s"] = num(seen);
  h["bb"] = num(buyback);
  Json ab = Json::array();
  for (int i = 0; i < 4; ++i) ab.push_back(demo_ability_json(hero.abilities[i], i, slot, t, variant));
  h["ab"] = std::move(ab);
  return h;
}

Json demo_snapshot(double t) {
  Json s = base_snapshot(t);
  s["h"] = heroes(DEMO_HEROES, t, SampleVariant::Demo, 90);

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
  s["rosh"] = {{"a", 1}, {"hp", 3900}, {"mhp", 6000}};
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
  Json s = base_snapshot(t);
  s["h"] = heroes(PREVIEW_HEROES, t, SampleVariant::Preview, fog_max);
  for (const char* key : {"tp", "smoke", "scans", "wards", "lotus", "wis"}) s[key] = Json::array();
  s["rosh"] = {{"a", 1}, {"hp", 6000}, {"mhp", 6000}};

  if (page == "tp") {
    Json tp = {{"n", std::string(HERO_PREFIX) + "crystal_maiden"}, {"st", num(t - sample_mod(t, 5))}, {"d", 3.5}};
    put_point(tp, 54, 30, "fx", "fy");
    put_point(tp, 38, 52, "tx", "ty");
    s["tp"].push_back(std::move(tp));
  } else if (page == "smoke") {
    s["smoke"].push_back(at({{"st", num(t - sample_mod(t, 12))}}, 46, 40));
  } else if (page == "scan") {
    s["scans"].push_back(at({{"t", num(t - sample_mod(t, 9))}}, 70, 40));
  } else if (page == "wards") {
    s["wards"].push_back(at({{"k", "obs"}, {"r", 1600}}, 44, 32));
    s["wards"].push_back(at({{"k", "sen"}, {"r", 900}}, 54, 54));
  } else if (page == "lotus") {
    s["lotus"].push_back(at({{"n", 3}}, 10.16, 27.78));
  } else if (page == "wis") {
    // A capture by a hero the service cannot name, in the second half of each 8 s cycle.
    bool lying = sample_mod(t, 8) < 4;
    s["wis"].push_back(at(lying ? Json{{"s", "yes"}} : Json{{"s", "no"}, {"cap", "?"}}, 9.8, 45.95));
  } else if (page == "charge") {
    s["charge"] = preview_charge(t);
  } else if (page == "timers" || page == "look") {
    s["rosh"] = {{"a", 1}, {"hp", 3900}, {"mhp", 6000}};
    s["ae"] = num(aegis_end(t));
    s["gl"] = num(glyph_left(t));
    s["scn"] = page == "timers" ? 1 : 0;
  }
  return s;
}

}  // namespace plinq
