/*
 * Runs menu::run_program end to end over a scripted console device and a scripted source of draws,
 * and compares the whole transcript with the expected start screens followed by each case's own
 * screens. Each session row holds the keyboard text, the draws it should consume and the screens
 * expected after start-up. Other tests check which menu choices dispatch to a roll, that the
 * generator is seeded once before anything is written, and that a failing write at any point stops
 * the dialogue. In every test the console lives in its own block, so it is destroyed before the
 * device is inspected and anything it writes on the way out is counted.
 */
#include "menu/menu.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expected_texts.hpp"
#include "scripted.hpp"

namespace {

using testing_support::draw_for;
using testing_support::scripted_device;
using testing_support::scripted_draws;

// One scripted session: `name` becomes the test's name suffix, `draws` are handed out in order,
// and `after_start_screens` is everything expected after the shared start screens.
struct session_case {
    const char* name;
    std::string input;
    std::vector<std::int32_t> draws;
    std::string after_start_screens;
};

class WholeProgram : public ::testing::TestWithParam<session_case> {};

// Every row must exit with 0, seed exactly once and consume every scripted draw, so a row listing
// too many draws fails as surely as one listing too few.
TEST_P(WholeProgram, WritesExactlyThisTranscriptAndEndsWithZero) {
    const session_case& row = GetParam();
    scripted_device device(row.input);
    scripted_draws source(row.draws);
    // Starts away from 0 so that the check below only passes on the value run_program returns.
    int exit_status = -1;
    {
        console::console console(device);
        exit_status = menu::run_program(console, source);
    }
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(source.seedings, 1);
    EXPECT_TRUE(source.all_used()) << source.used << " draws taken";
    EXPECT_EQ(device.transcript, expected::start_screens + row.after_start_screens);
}

// Choice 3 is the six-sided pool; the count 2 takes draw_for(3) and draw_for(4), which add up to
// the 7 shown.
const std::string six_sided_pool_of_two =
    "You picked 6 sided dice. \n" + expected::how_many + expected::clear + "You Rolled A 7\n";
const std::string no_roll;

// The screens of a pool whose dice add up to `total`.
std::string pool_screens(std::int32_t sides, std::int32_t total) {
    return "You picked " + std::to_string(sides) + " sided dice. \n" + expected::how_many +
           expected::clear + "You Rolled A " + std::to_string(total) + "\n";
}

// In these inputs the answer 1 to the closing question starts another pass, and any other number,
// or a word, ends the program; choices 0, 9, -1 and 2147483647 add no screens to their pass.
INSTANTIATE_TEST_SUITE_P(
    Sessions, WholeProgram,
    ::testing::Values(
        session_case{"pool_typed_ahead_on_one_line",
                     "3 2 2",
                     {draw_for(3), draw_for(4)},
                     expected::pass(six_sided_pool_of_two)},
        session_case{"pool_answers_on_separate_lines",
                     "3\n2\n2\n",
                     {draw_for(3), draw_for(4)},
                     expected::pass(six_sided_pool_of_two)},
        session_case{
            "every_pool_once",
            "2 1 1 3 1 1 4 1 1 5 1 1 6 1 1 7 1 2",
            {draw_for(4), draw_for(6), draw_for(8), draw_for(10), draw_for(12), draw_for(20)},
            expected::pass(pool_screens(4, 4)) + expected::pass(pool_screens(6, 6)) +
                expected::pass(pool_screens(8, 8)) + expected::pass(pool_screens(10, 10)) +
                expected::pass(pool_screens(12, 12)) + expected::pass(pool_screens(20, 20))},
        session_case{"percentile",
                     "8 2",
                     {99},
                     expected::pass("You picked a Percentile dice. \nYou Rolled A 100\n")},
        session_case{"unlisted_numbers_roll_nothing",
                     "0 1 9 1 -1 1 2147483647 2",
                     {},
                     expected::pass(no_roll) + expected::pass(no_roll) + expected::pass(no_roll) +
                         expected::pass(no_roll)},
        session_case{"unlisted_number_typed_ahead_with_the_next_answer",
                     "9 1\n9\n2\n",
                     {},
                     expected::pass(no_roll) + expected::pass(no_roll)},
        session_case{"closing_answer_zero_ends", "9 0", {}, expected::pass(no_roll)},
        session_case{"closing_answer_three_ends", "9 3", {}, expected::pass(no_roll)},
        session_case{"closing_answer_negative_ends", "9 -1", {}, expected::pass(no_roll)},
        session_case{"closing_answer_word_ends", "9 yes 1", {}, expected::pass(no_roll)},
        session_case{"end_of_input_at_the_menu", "", {}, expected::clear + expected::menu},
        session_case{"end_of_input_at_the_count",
                     "3",
                     {},
                     expected::clear + expected::menu + expected::clear +
                         "You picked 6 sided dice. \n" + expected::how_many},
        session_case{"end_of_input_at_the_closing_question", "9", {}, expected::pass(no_roll)},
        // The later roll gets the draw that would have come without the empty pool.
        session_case{"count_zero_takes_no_draw",
                     "3 0 1 8 2",
                     {draw_for(42)},
                     expected::pass(pool_screens(6, 0)) +
                         expected::pass("You picked a Percentile dice. \nYou Rolled A 42\n")}),
    [](const ::testing::TestParamInfo<session_case>& param_info) {
        // gtest requires each suffix to be unique and made only of letters, digits and
        // underscores, so every row's name must keep to that.
        return std::string(param_info.param.name);
    });

TEST(Dispatch, EveryListedChoiceHasARollAndNoOtherDoes) {
    for (std::int32_t choice = 1; choice <= 8; ++choice) {
        EXPECT_NE(menu::find_roll(choice), nullptr) << choice;
    }
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // literal.
    for (const std::int32_t choice : {0, 9, -1, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(menu::find_roll(choice), nullptr) << choice;
    }
}

// Seeding comes before anything is written, so the clock is read before the first screen.
class seeding_watcher final : public dice::random_source {
  public:
    // Keeps a reference to the device's transcript, so the device must outlive this watcher; it is
    // declared first in the test for that reason.
    explicit seeding_watcher(const std::string& transcript) : transcript_(transcript) {}
    // Records what had been written at each seeding, so both the number of seedings and their
    // timing can be checked.
    void seed_from_clock() override { written_before_seeding.push_back(transcript_); }
    // Every draw is 0, which is enough because only the seeding is under test here.
    std::int32_t next_draw() override { return 0; }
    std::vector<std::string> written_before_seeding;

  private:
    const std::string& transcript_;
};

TEST(RunProgram, SeedsOnceBeforeWritingAnything) {
    scripted_device device("3 1 1 3 1 2");
    seeding_watcher source(device.transcript);
    {
        console::console console(device);
        menu::run_program(console, source);
    }
    // Exactly one entry, taken while the transcript was still empty.
    EXPECT_EQ(source.written_before_seeding, std::vector<std::string>{""});
    // The start-up screens came once, at the start.
    EXPECT_EQ(device.transcript.find(expected::banner),
              expected::notice.size() + expected::pause.size() + expected::clear.size());
    // The last place the notice appears is the very start, so the second pass did not repeat the
    // start screens.
    EXPECT_EQ(device.transcript.rfind(expected::notice), 0U);
}

// Wherever the output fails, the dialogue stops there: the failure reaches the program's
// entry, nothing is read after it, and nothing is written again, not even on the way out.
TEST(RunProgram, StopsAtTheFirstWriteThatFails) {
    const std::string input = "1 5 2 3 2 1 8 2";
    const std::vector<std::int32_t> draws(4, draw_for(5));
    // First counts the writes of an undisturbed run, so the loop below can make each of those
    // writes fail in turn.
    int complete_run_writes = 0;
    {
        scripted_device device(input);
        scripted_draws source(draws);
        console::console console(device);
        EXPECT_EQ(menu::run_program(console, source), 0);
        complete_run_writes = device.writes;
    }
    // Guards the loop against a run so short that the failure cases would prove little.
    ASSERT_GT(complete_run_writes, 5);
    for (int failing = 0; failing < complete_run_writes; ++failing) {
        SCOPED_TRACE("output fails from write " + std::to_string(failing));
        scripted_device device(input);
        // Numbers writes from 0, so failing = 0 makes the very first write fail.
        device.failing_write = failing;
        scripted_draws source(draws);
        bool failed = false;
        {
            console::console console(device);
            try {
                menu::run_program(console, source);
            } catch (const console::output_failed&) {
                failed = true;
            }
        }
        EXPECT_TRUE(failed);
        // Exactly one failed write means nothing was attempted after the failure, including while
        // the console was being destroyed.
        EXPECT_EQ(device.failed_writes, 1);
        // The device notes its read count when the write fails, so equal counts mean no input was
        // read afterwards.
        EXPECT_EQ(device.reads, device.reads_at_failure);
    }
}

}  // namespace
