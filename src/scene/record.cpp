// SceneRecord::read: one snapshot read into the flat lists the layers draw from.
#include "scene/scene.h"

namespace plinq {
namespace {

// Clears `list` and gives one default entry per item of the array `key` of `snap`.
template <class T>
const Json& start_list(std::vector<T>& list, const Json& snap, std::string_view key) {
  const Json& items = snap_array(snap, key);
  // Clearing first makes resize build every entry anew; resize alone would keep the previous
  // snapshot's values in the entries that survive. Entry i then stands for item i of the array.
  list.clear();
  list.resize(items.size());
  return items;
}

// A hero's abilities go to the end of the shared r.abilities, and the hero keeps only a start and
// a count. If the first hero lists 4 abilities and the second 3, they get first_ability 0 and 4.
// The shared list must therefore be empty before the first hero is read.
void read_hero(SceneRecord& r, const Json& h, SceneHero& out) {
  out.json = &h;
  out.object = h.is_object();
  const Json& n = snap_member(h, "n");
  out.has_name = n.is_string();
  out.name = snap_text(h, "n");
  out.team = snap_int(h, "tm");
  out.slot = snap_int(h, "sl");
  out.x = snap_number(h, "x");
  out.y = snap_number(h, "y");
  out.seen = snap_number(h, "s");
  out.buyback = snap_number(h, "bb");
  out.alive = snap_flag(h, "a");
  out.visible = snap_flag(h, "v");
  out.shown = snap_nonzero(h, "v");
  out.first_ability = static_cast<uint32_t>(r.abilities.size());
  const Json& list = snap_array(h, "ab");
  for (const Json& a : list) {
    // An item that is not an object still gets an entry, so the count taken from list.size() below
    // matches what was appended; skipping one would make abilities_of run into the next hero's.
    SceneAbility& g = r.abilities.emplace_back();
    g.object = a.is_object();
    g.id = snap_text(a, "id");
    g.ult = snap_number_opt(a, "u");
    g.level = snap_number(a, "lv");
    g.cooldown = snap_number(a, "cd");
    g.has_charge = json_is_number(a, "cl");
    g.charge = snap_number(a, "cl");
  }
  out.abilities = static_cast<uint32_t>(list.size());
}

}  // namespace

void SceneRecord::read(const Json& snap) {
  snapshot = &snap;
  object = snap.is_object();
  filled = object && !snap.empty();
  // Set before the heroes are read, since their loop compares each team with it to fill
  // enemy_names.
  enemy = enemy_team(snap);
  time = snap_number(snap, "t");
  turbo = snap_flag(snap, "turbo");
  rosh_kill = snap_number_opt(snap, "rk");
  aegis_end = snap_number_opt(snap, "ae");
  glyph = snap_number_opt(snap, "gl");
  aegis_holder = snap_text(snap, "ah");
  scans_left = snap_number(snap, "scn");

  const Json& rosh = snap_member(snap, "rosh");
  rosh_object = rosh.is_object();
  rosh_flag = snap_flag(rosh, "a");
  rosh_alive = snap_number_opt(rosh, "a");
  rosh_hp = snap_number_opt(rosh, "hp");
  rosh_max_hp = snap_number_opt(rosh, "mhp");
  const Json& atk = snap_member(rosh, "atk");
  // Cleared outside the array test, so a snapshot without an attacker array does not keep the
  // previous one's entries.
  attackers.clear();
  if (atk.is_array())
    for (const Json& a : atk) attackers.push_back({snap_text(a, "n"), snap_int(a, "tm")});

  abilities.clear();
  enemy_names.clear();
  const Json& hs = start_list(heroes, snap, "h");
  for (size_t i = 0; i < hs.size(); ++i) {
    read_hero(*this, hs[i], heroes[i]);
    const SceneHero& h = heroes[i];
    if (h.object && h.team == enemy && h.has_name) enemy_names.insert(h.name);
  }

  const Json& cl = start_list(units, snap, "cl");
  for (size_t i = 0; i < cl.size(); ++i) {
    const Json& u = cl[i];
    // The values follow the member order of SceneUnit, so swapping two members of one type there,
    // such as x and y, would swap their values here and still compile. The smoke, scan, ward,
    // lotus and wisdom lists below depend on their structs in the same way.
    units[i] = {snap_text(u, "n"), snap_int(u, "tm"), snap_number(u, "x"), snap_number(u, "y"), u.is_object(),
                snap_flag(u, "a"), snap_nonzero(u, "v")};
  }

  const Json& sm = start_list(smokes, snap, "smoke");
  for (size_t i = 0; i < sm.size(); ++i)
    smokes[i] = {snap_number(sm[i], "st"), snap_number(sm[i], "x"), snap_number(sm[i], "y"),
                 snap_true_or_nonzero(sm[i], "broken")};

  const Json& sc = start_list(scans, snap, "scans");
  // The numeric test on "x" keeps a scan at x 0 apart from one that states no position.
  for (size_t i = 0; i < sc.size(); ++i)
    scans[i] = {snap_number(sc[i], "t"), snap_number(sc[i], "x"), snap_number(sc[i], "y"), json_is_number(sc[i], "x"),
                snap_flag(sc[i], "al")};

  const Json& wd = start_list(wards, snap, "wards");
  for (size_t i = 0; i < wd.size(); ++i)
    wards[i] = {snap_number(wd[i], "x"), snap_number(wd[i], "y"), ward_radius(wd[i]), snap_flag(wd[i], "al"),
                ward_is_observer(wd[i]), snap_true_or_nonzero(wd[i], "gs")};

  const Json& lo = start_list(lotus, snap, "lotus");
  for (size_t i = 0; i < lo.size(); ++i)
    lotus[i] = {snap_number(lo[i], "n"), snap_number(lo[i], "x"), snap_number(lo[i], "y")};

  const Json& wi = start_list(wisdom, snap, "wis");
  for (size_t i = 0; i < wi.size(); ++i)
    wisdom[i] = {snap_text(wi[i], "cap"), snap_text(wi[i], "s"), snap_number(wi[i], "x"), snap_number(wi[i], "y")};

  const Json& tp = start_list(teleports, snap, "tp");
  for (size_t i = 0; i < tp.size(); ++i) {
    const Json& t = tp[i];
    SceneTeleport& o = teleports[i];
    o.name = snap_text(t, "n");
    o.start = snap_number(t, "st");
    o.duration = teleport_duration(t);
    o.tx = snap_number(t, "tx");
    o.ty = snap_number(t, "ty");
    o.fx = snap_number(t, "fx");
    o.fy = snap_number(t, "fy");
    o.end = json_f64(t, "e");
    // An entry that fails this test stays in the list with drawn false, so teleports keeps the
    // snapshot's indexes.
    o.drawn = t.is_object() && !t.empty() && json_is_number(t, "tx") && !snap_flag(t, "c");
    o.has_from = json_is_number(t, "fx");
  }
}

}  // namespace plinq
