#pragma once
// The shared recording stand-in for the renderer (tests/support).
#include "support/recording_device.h"
