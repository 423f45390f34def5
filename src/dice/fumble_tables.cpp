/*
 * Resolves a fumble: it asks whether the weapon is energy/projectile or melee, rolls a d20 and
 * runs the matching band's mishap, which writes its result and may roll more dice. Each table is
 * an array of inclusive roll ranges that outcome_for searches. The mishap tables hold captureless
 * lambdas as plain function pointers, and two smaller tables give deflected-shot targets on a d10
 * and critical multipliers on a d20. Draws come from the shared random_source in the order the
 * code rolls them, so reordering rolls changes the result that a given sequence of draws gives.
 */
#include "dice/fumble_tables.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dice {
namespace {

using mishap = void (*)(console::console&, random_source&);

// A range of a d20 (or d10) roll and what it brings.
template <typename Outcome>
struct band {
    // Both ends are inclusive: the band 16..17 takes rolls 16 and 17.
    std::int32_t lowest;
    std::int32_t highest;
    Outcome outcome;
};

// Every table covers every face of its die, so only a faulty draw finds no band: that is a
// fault in the program, and it stops here rather than reading past the table.
template <typename Outcome, std::size_t size>
const Outcome& outcome_for(const std::array<band<Outcome>, size>& table, std::int32_t roll) {
    // Takes the first band that holds the roll; the bands of each table do not overlap, so it is
    // the only one.
    const auto found = std::find_if(table.begin(), table.end(), [roll](const auto& row) {
        return row.lowest <= roll && roll <= row.highest;
    });
    if (found == table.end()) {
        throw std::logic_error("roll " + std::to_string(roll) + " is on no band of its table");
    }
    return found->outcome;
}

// Writes before, then the number, then after, so the caller's text carries its own spaces and line
// end.
void write_count(console::console& console, std::string_view before, std::int32_t count,
                 std::string_view after) {
    console.write_text(before);
    console.write_number(count);
    console.write_text(after);
}

constexpr std::array<band<std::string_view>, 4> deflected_shot_targets = {{
    {1, 3, "Hit a Wandering Computer Salesmen\n"},
    {4, 5, "Hit Yourself\n"},
    {6, 7, "Hit a Nearby Tree\n"},
    {8, 10, "Hit A Bird Flying Overhead\n"},
}};

// A d20 roll of 16 or 17 gives 3 times damage; most rolls, 1 to 15, give 2.
constexpr std::array<band<std::int32_t>, 4> critical_multipliers = {{
    {1, 15, 2},
    {16, 17, 3},
    {18, 19, 4},
    {20, 20, 5},
}};

// The lambdas capture nothing, so each converts to a mishap pointer and the table can be
// constexpr.
constexpr std::array<band<mishap>, 6> energy_projectile_table = {{
    {1, 5,
     [](console::console& console, random_source& source) {
         console.write_text("Weapon Misfires \n");
         const std::int32_t dnum = roll_die(source, 8);
         write_count(console, "Lose ", dnum, " Melee Actions Next Turn\n");
     }},
    {6, 10,
     [](console::console& console, random_source& source) {
         console.write_text("Shot Was Deflected\n");
         const std::int32_t snum = roll_die(source, 10);
         // The d10 picks the target's band: a roll of 6 gives Hit a Nearby Tree.
         console.write_text(outcome_for(deflected_shot_targets, snum));
     }},
    {11, 14,
     [](console::console& console, random_source&) {
         console.write_text("Weapon Jams\n");
         console.write_text("It CANNOT Be Used\n");
     }},
    {15, 17,
     [](console::console& console, random_source& source) {
         console.write_text("Shoot a Party Member\n");
         console.write_text("This is a Critical Hit\n");
         // roll_critical_multiplier writes the multiplier itself; its returned value is not used
         // here.
         roll_critical_multiplier(console, source);
     }},
    {18, 19,
     [](console::console& console, random_source& source) {
         console.write_text("Shoot an Innocent\n");
         console.write_text("This is a Critical Hit\n");
         roll_critical_multiplier(console, source);
     }},
    {20, 20,
     [](console::console& console, random_source&) {
         console.write_text("E-Clip Explodes\n");
         console.write_text("Everything in 3 foot radius ");
         console.write_text("takes damage\n equal to ammo ");
         console.write_text("left in E-Clip");
     }},
}};

// The two critical melee mishaps: the retrieval count is rolled before the multiplier
// but reported after it.
void critical_melee_hit(console::console& console, random_source& source, std::string_view victim) {
    // Rolled first, so the d10 takes its draw before the multiplier's d20; swapping the two would
    // change the results from the same source.
    const std::int32_t retrieval = roll_die(source, 10);
    console.write_text(victim);
    console.write_text("This is a Critical Hit.\n");
    roll_critical_multiplier(console, source);
    write_count(console, "Take ", retrieval, " Action(s) to Retrieve ");
    console.write_text("Your Weapon\n");
}

constexpr std::array<band<mishap>, 6> melee_table = {{
    {1, 5,
     [](console::console& console, random_source& source) {
         const std::int32_t pnum = roll_die(source, 4);
         write_count(console, "Weapon is Thrown, Take ", pnum, " Actions to Retrieve It\n");
     }},
    {6, 10,
     [](console::console& console, random_source& source) {
         // Two d4 are added, giving 2 to 8 actions.
         std::int32_t total = 0;
         for (int wnum_rolled = 0; wnum_rolled < 2; ++wnum_rolled) {
             total += roll_die(source, 4);
         }
         write_count(console, "Weapon is Thrown, Take ", total, " Action(s) to Retrieve It\n");
     }},
    {11, 14,
     [](console::console& console, random_source& source) {
         const std::int32_t bnum = roll_die(source, 6);
         write_count(console, "Weapon is Imbedded.  It Will Take ", bnum,
                     " Action(s) to Free It\n");
     }},
    {15, 17,
     [](console::console& console, random_source& source) {
         critical_melee_hit(console, source, "You Hit a Party Member.  ");
     }},
    {18, 19,
     [](console::console& console, random_source& source) {
         critical_melee_hit(console, source, "Hit an Innocent Bystander/Creature.  ");
     }},
    {20, 20,
     [](console::console& console, random_source&) {
         console.write_text("Weapon is Shattered.  ");
         console.write_text("Indestructible Items Will Vanish \n");
         console.write_text("From The Wielders Possession.\n");
     }},
}};

}  // namespace

std::int32_t roll_critical_multiplier(console::console& console, random_source& source) {
    // One d20 draw, mapped through critical_multipliers; the number is both written and returned.
    const std::int32_t damage = outcome_for(critical_multipliers, roll_die(source, 20));
    write_count(console, "Damage Done Is ", damage, " Times Rolled\n");
    return damage;
}

void resolve_fumble(console::console& console, random_source& source) {
    console.write_text("Are you rolling for: \n\n");
    console.write_text("1)  Energy/Projectile \n");
    console.write_text("2)  Melee Weapons \n");
    const std::int32_t fumble = console.read_number();
    // The d20 is drawn before the answer is checked, so any answer other than 1 or 2 still uses
    // one draw and writes nothing more.
    const std::int32_t fnum = roll_die(source, 20);
    if (fumble == 1) {
        // The band's mishap pointer is called at once with the same console and source.
        outcome_for(energy_projectile_table, fnum)(console, source);
    } else if (fumble == 2) {
        outcome_for(melee_table, fnum)(console, source);
    }
}

}  // namespace dice
