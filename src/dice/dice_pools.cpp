/*
 * Two menu actions over the console and a random_source: one asks how many dice of the given sides
 * to roll and shows their total, the other shows a single d100 roll.
 */
#include "dice/dice_pools.hpp"

namespace dice {

void roll_dice_pool(console::console& console, random_source& source, std::int32_t sides) {
    console.write_text("You picked ");
    console.write_number(sides);
    console.write_text(" sided dice. \n");
    console.write_text("How many dice do you want to roll? \n");
    const std::int32_t numdice = console.read_number();
    // Totals are kept in 64 bits: 2147483647 dice of 20 sides still add up exactly.
    const std::int64_t total = source.sum_of_dice(sides, numdice);
    // Called only after the count is read and the dice are summed, so the total is written after
    // the clear; the percentile path never clears.
    console.clear_console();
    console.write_text("You Rolled A ");
    console.write_number(total);
    console.write_text("\n");
}

void roll_percentile(console::console& console, random_source& source) {
    console.write_text("You picked a Percentile dice. \n");
    const std::int32_t rnum = roll_die(source, 100);
    console.write_text("You Rolled A ");
    console.write_number(rnum);
    console.write_text("\n");
}

}  // namespace dice
