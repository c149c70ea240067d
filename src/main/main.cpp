#include "config/settings.h"

int main() {
  plinq::SettingsStore settings = plinq::SettingsStore::load();
  settings.save();
  return 0;
}
