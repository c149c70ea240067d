#pragma once
// The page previews' model: what each page's preview shows, the settings copy reshaped for it,
// and the copy's easing toward the settings. The drawing is Menu's (draw.cpp).
//
// Interface thread only.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "menu/widgets/widgets.h"

namespace plinq {

// The preview box right of a page, logical pixels.
inline constexpr float PREVIEW_BOX_X = 612, PREVIEW_BOX_Y = 36, PREVIEW_BOX_W = 348, PREVIEW_BOX_H = 564;

// The map pages, whose previews draw the minimap picture "map.jpg".
extern const std::array<std::string_view, 8> PREVIEW_MAP_PAGES;

// What a page's preview shows and the settings it draws with.
struct PreviewFocus {
  bool shows_map = false;
  // The square minimap picture's side and its top-left corner relative to the box's, logical
  // pixels (map pages only).
  float map_side = 0, map_x = 0, map_y = 0;
  // A copy of the settings given with the page's own layers kept on (as they were) and every
  // other layer off, the minimap frame and the panels placed for the box.
  Json settings;
  bool clamp_panels = false;
};
// Any page not in the table shows as "fog".
PreviewFocus preview_focus(std::string_view page, const Json& settings, float box_w, float box_h);
// The same reshaping done in place on a settings tree (made an object first) for one drawing,
// with what it replaced kept so that undo() gives the tree back as it was.
class PreviewFocusEdit {
 public:
  PreviewFocusEdit(std::string_view page, Json& root, float box_w, float box_h);
  PreviewFocusEdit(const PreviewFocusEdit&) = delete;
  PreviewFocusEdit& operator=(const PreviewFocusEdit&) = delete;
  void undo();

  bool shows_map = false;
  float map_side = 0, map_x = 0, map_y = 0;
  bool clamp_panels = false;

  struct Values;  // a page's "rect" and "lay", made once and lent to each edit

 private:
  struct Saved {
    bool present = false;
    Json value;
  };
  void swap_in(const char* key, Json value, Saved& saved);
  // Puts back what the key held; gives the value the edit had put there.
  Json swap_back(const char* key, Saved& saved);

  Json& root_;
  Values* lent_ = nullptr;
  Saved rect_, lay_;
  // The switches under "layers" in key order, when it is an object: the first ones in place, so
  // an edit allocates nothing.
  std::array<Json, 16> layers_inline_;
  std::vector<Json> layers_;
  size_t layers_count_ = 0;
  bool layers_edited_ = false;
  bool abil_custom_ = false;
};
// A number the previews' settings copy holds: a JSON float, or null when not finite.
Json preview_number(float v);

// What one frame's walk of animate_preview carries.
struct PreviewEaseContext {
  AnimMap& anims;  // one fade per switch, under "pv:" and its dotted path
  Json flat;       // out: the eased switches by dotted path, the copy's "~k"
  float k = 1;     // the share of the way a number or a colour closes this frame
  float dt = 0;
  bool animating = false;  // out: a number or a colour has not reached its target yet
  bool changed = false;    // out: the walk changed the copy or a fade (else it is where it stays)
  size_t flat_written = 0;  // out: entries of `flat` written by the walk
  std::string path, id;     // buffers reused through the walk
};
// Brings `current` (the previews' copy) one frame closer to `target` (the settings): a switch
// fades over 0.18 s and reads true until its fade has run out, numbers and "#rrggbb" colours
// ease by k and snap within 0.02 and 2 a channel, anything else is copied at once.
void animate_preview(Json& current, const Json& target, std::string_view path, PreviewEaseContext& ctx);
// One frame of it over the whole copy toward the settings root, with the copy's "~k" set to this
// frame's fades; true while something is still easing. `changed` (when given) tells whether the
// frame changed anything: once it did not, further frames toward the same settings change
// nothing either.
bool ease_preview_copy(Json& copy, const Json& settings, AnimMap& anims, float dt, bool* changed = nullptr);

}  // namespace plinq
