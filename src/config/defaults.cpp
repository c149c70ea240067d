/*
 * Builds the default tree that SettingsStore::load merges the user's file over and reset_section
 * copies branches from. A key missing from the file therefore keeps the value given here.
 */
#include "config/settings.h"

namespace plinq {
namespace {

// Stores the value as an unsigned integer, where a bare literal such as 100 would become a signed
// one.
Json num(uint64_t v) { return Json(v); }

Json all_true(std::initializer_list<const char*> keys) {
  Json o = Json::object();
  for (const char* k : keys) o[k] = true;
  return o;
}

}  // namespace

Json default_settings() {
  Json root = Json::object();
  root["code"] = "";
  root["show"] = true;
  root["opacity"] = num(100);
  root["scale"] = num(100);
  root["monitor"] = num(0);
  // Null is not an object, so a value from the file replaces it whole instead of being merged into
  // it.
  root["rect"] = nullptr;
  root["lay"] = Json::object();

  root["timers"] = all_true({"rosh", "aegis", "glyph", "scan"});

  // A braced list becomes a JSON object only while each item is a pair that starts with a string;
  // one item of another shape turns the whole list into an array.
  root["enemy"] = {{"bb", true}, {"abil", "ult"}, {"pick", Json::object()}};

  root["panel"] = {{"bg", "#050506"}, {"alpha", num(100)}, {"radius", num(100)}, {"line", true}};

  root["chargeOff"] = {{"gs", nullptr}, {"ids", Json::object()}};

  root["dodge"] = {
      {"on", false},          {"hero", ""},           {"gs", num(0)},        {"off", Json::object()},
      {"skip", Json::object()}, {"prio", Json::object()}, {"saves", Json::object()}, {"ban", Json::object()},
      {"blink", num(0)},      {"first", false},       {"linken", false},
  };

  // The section names below are also the ids reset_section looks up; an id without a section here
  // resets no values.
  Json& style = root["style"] = Json::object();
  style["fog"] = {{"style", "portrait"}, {"ring", "dash"}, {"color", "#ff6369"}, {"size", num(100)},
                  {"alpha", num(100)},   {"max", num(90)},  {"timer", true},       {"fade", true}};
  style["tp"] = {{"color", "#52a9ff"}, {"size", num(100)}, {"alpha", num(100)}, {"arrow", true}, {"timer", true}};
  style["wards"] = {{"obs", "#ffb224"}, {"sentry", "#52a9ff"}, {"size", num(100)}, {"alpha", num(100)}};
  style["charge"] = {{"color", "#ff4d4d"}, {"size", num(100)}, {"alpha", num(100)}, {"line", true}};
  style["smoke"] = {{"color", "#b4a6ff"}, {"size", num(100)}, {"alpha", num(100)}};
  style["scan"] = {{"color", "#ff6369"}, {"alpha", num(100)}};
  style["lotus"] = {{"color", "#ff9ad5"}, {"size", num(100)}, {"alpha", num(100)}};
  style["wis"] = {{"size", num(100)}, {"alpha", num(100)}};
  style["enemy"] = {{"alpha", num(100)}};
  style["timers"] = {{"alpha", num(100)}};
  style["toasts"] = {{"alpha", num(100)}};

  root["notify"] = all_true({"tp", "charge", "smoke", "scan", "wis", "roshHit", "roshKill", "aegis", "dodge"});
  root["layers"] = all_true(
      {"fog", "tp", "charge", "wards", "wardr", "smoke", "scan", "timers", "toasts", "lotus", "enemy", "wis"});
  return root;
}

}  // namespace plinq
