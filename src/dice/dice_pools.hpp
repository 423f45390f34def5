#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "dice/random_source.hpp"

namespace dice {

// Menu choices 2 to 7: asks how many dice of `sides` sides and shows their total.
void roll_dice_pool(console::console& console, random_source& source, std::int32_t sides);

// Menu choice 8: one die of 100 sides.
void roll_percentile(console::console& console, random_source& source);

}  // namespace dice
