/*
 * Tests the table of particle systems behind the id-based commands. Creation hands out ids 1 to 99
 * in order and never reuses them. Every command on a valid id logs exactly one confirming line,
 * and a command on a bad id logs exactly one ERROR line. The listing prints a fixed header
 * followed by one formatted row for each held slot. Table-driven tests call ResetParticleTable
 * between cases and ResetConsoleLog before the call under test, so each check sees only its own
 * system and lines.
 */
#include <cstring>
#include <functional>
#include "tests/particles/particle_fixture.h"

namespace {

using TableTest = ParticleTest;

// Deleting id 1 does not free it: the next creation gets 2, and id 1 stays empty.
TEST_F(TableTest, CreationHandsOutIdsInOrderAndNeverReusesThem) {
    EXPECT_EQ(CreateParticleSystem(), 1);
    EXPECT_EQ(LastLine(), "Particle System [1] created");
    DeleteParticleSystem(1);
    EXPECT_EQ(LastLine(), "Particle System [1] deleted");
    EXPECT_EQ(GetParticleSystem(1), nullptr);
    EXPECT_EQ(CreateParticleSystem(), 2);
    EXPECT_EQ(LastLine(), "Particle System [2] created");
    EXPECT_EQ(GetParticleSystem(1), nullptr);
    EXPECT_NE(GetParticleSystem(2), nullptr);
}

// Checks that every field of a freshly created system starts at zero, null or false.
TEST_F(TableTest, NewSystemIsEmptyAndDisabled) {
    const ParticleSystem* s = NewSystem();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->particles, nullptr);
    EXPECT_EQ(s->motion, nullptr);
    EXPECT_EQ(s->count, 0u);
    EXPECT_EQ(s->lifetime, 0.0f);
    EXPECT_EQ(s->size, 0.0f);
    EXPECT_EQ(s->texture, 0u);
    for (float c : s->color) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(s->pendingTime, 0.0f);
    EXPECT_EQ(s->liveCount, 0u);
    EXPECT_FALSE(s->paused);
    EXPECT_FALSE(s->enabled);
}

// One row of the table-driven test below: a label for the trace, a call on system 1, the single
// line it must log, and a check on the system afterwards. The check is null for an operation that
// removes the system.
struct Operation {
    const char* what;
    std::function<void()> run;
    std::string line;
    std::function<bool(const ParticleSystem&)> applied;
};

// Checks that each operation changes only its stored setting and logs one line, while particles
// that already exist keep their values until a reset respawns them.
TEST_F(TableTest, EveryOperationChangesItsFieldAndConfirmsWithItsLine) {
    // Size and lifetime are printed with six decimals and colour with two. A negative size is
    // accepted. Count, size, colour and lifetime leave the three existing particles as they are:
    // liveCount stays 3, particle size stays 0.5, colour stays 0 and life stays 100.
    const Operation operations[] = {
        {"count", [] { SetParticleCount(1, 500); }, "Particle System [1] set to 500 particles",
         [](const ParticleSystem& s) { return s.count == 500 && s.liveCount == 3; }},
        {"size", [] { SetParticleSize(1, 0.25f); }, "Particle System [1] set to size 0.250000",
         [](const ParticleSystem& s) { return s.size == 0.25f && s.particles[0].size == 0.5f; }},
        {"negative size", [] { SetParticleSize(1, -2); }, "Particle System [1] set to size -2.000000",
         [](const ParticleSystem& s) { return s.size == -2.0f; }},
        {"colour", [] { SetParticleColor(1, 1, 0.5f, 0, 1); }, "Particle System [1] set to color 1.00/0.50/0.00/1.00",
         [](const ParticleSystem& s) {
             // The system colour changes, but particle 0 keeps its spawned red of 0, because
             // existing particles are not repainted.
             return s.color[0] == 1 && s.color[1] == 0.5f && s.color[2] == 0 && s.color[3] == 1 &&
                    s.particles[0].color[0] == 0;
         }},
        {"lifetime", [] { SetParticleLifetime(1, 2); }, "Particle System [1] set to 2.000000 lifetime",
         [](const ParticleSystem& s) { return s.lifetime == 2.0f && s.motion[0].life == 100; }},
        {"enable", [] { EnableParticleSystem(1, true); }, "Particle System [1] enabled",
         [](const ParticleSystem& s) { return s.enabled; }},
        {"disable", [] { EnableParticleSystem(1, false); }, "Particle System [1] disabled",
         [](const ParticleSystem& s) { return !s.enabled; }},
        {"pause", [] { PauseParticleSystem(1, true); }, "Particle System [1] paused",
         [](const ParticleSystem& s) { return s.paused; }},
        {"unpause", [] { PauseParticleSystem(1, false); }, "Particle System [1] unpaused",
         [](const ParticleSystem& s) { return !s.paused; }},
        {"reset and run", [] { ResetParticleSystem(1, true); }, "Particle System [1] reset and enabled",
         [](const ParticleSystem& s) { return s.enabled && s.liveCount == 3 && s.motion[0].life != 100; }},
        {"reset and stop", [] { ResetParticleSystem(1, false); }, "Particle System [1] reset",
         [](const ParticleSystem& s) { return !s.enabled && s.liveCount == 3 && s.motion[0].life != 100; }},
        {"delete", [] { DeleteParticleSystem(1); }, "Particle System [1] deleted", nullptr},
    };
    // Each operation starts from a fresh table holding one system with three particles, so earlier
    // operations cannot leak into later ones.
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.what);
        ResetParticleTable();
        SystemWithParticles(3);
        op.run();
        // Exactly one line is expected, which rules out extra error or debug output.
        EXPECT_EQ(LogLines(), std::vector<std::string>{op.line});
        const ParticleSystem* s = GetParticleSystem(1);
        // A null check means the operation deletes, so the slot must be empty.
        if (op.applied) {
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(op.applied(*s));
        } else {
            EXPECT_EQ(s, nullptr);
        }
    }
}

// The arguments are id, count, lifetime, size, texture file and then the four colour values.
// Initialising spawns 40 particles but leaves paused and enabled as they were.
TEST_F(TableTest, InitialiseStoresEveryValueAndSpawnsButKeepsTheSwitches) {
    ParticleSystem* s = NewSystem();
    s->paused = true;
    InitParticleSystem(1, 40, 2, 0.5f, "no-such-spark.tga", 1, 0.5f, 0.25f, 0.75f);
    EXPECT_EQ(LastLine(), "Particle System [1] initialized");
    EXPECT_EQ(s->count, 40u);
    EXPECT_EQ(s->liveCount, 40u);
    EXPECT_EQ(s->lifetime, 2.0f);
    EXPECT_EQ(s->size, 0.5f);
    EXPECT_EQ(s->texture, 0u);  // the file cannot be loaded: the material manager has said so
    EXPECT_EQ(s->color[3], 0.75f);
    // The last particle carries the blue value of 0.25, which shows that spawning copied the new
    // colour.
    EXPECT_EQ(s->particles[39].color[2], 0.25f);
    EXPECT_TRUE(s->paused);
    EXPECT_FALSE(s->enabled);
}

// A count beyond memory is refused before anything changes: the system
// keeps its particles, its count and its settings, and lists as before.
TEST_F(TableTest, CountBeyondMemoryIsRefusedBeforeTheSystemIsTouched) {
    // Checks that both commands that spawn refuse a count of 2147483647 without changing the
    // system.
    ParticleSystem* s = NewSystem();
    InitParticleSystem(1, 40, 2, 0.5f, "no-such-spark.tga", 1, 0.5f, 0.25f, 0.75f);
    s->enabled = true;
    ResetConsoleLog();
    // The listing before the refusals is the baseline that each refused call must reproduce
    // exactly.
    ListParticleSystems();
    const std::string listed = ConsoleLog();
    const Particle* particles = s->particles.get();
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"init", [] { InitParticleSystem(1, 2147483647u, 9, 9, "other.tga", 0, 0, 0, 0); }},
        {"reset",
         [s] {
             // The reset case has to place the huge count itself; it then restores the old count
             // so the listing can be compared.
             const uint32_t count = s->count;
             s->count = 2147483647u;
             ResetParticleSystem(1, false);
             s->count = count;
         }},
    };
    for (const auto& [what, run] : refused) {
        SCOPED_TRACE(what);
        ResetConsoleLog();
        run();
        EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR: Not enough memory for 2147483647 particles"});
        // The same array, liveCount and enabled flag remain after the refusal.
        EXPECT_EQ(s->particles.get(), particles);
        EXPECT_EQ(s->liveCount, 40u);
        EXPECT_TRUE(s->enabled);
        ResetConsoleLog();
        ListParticleSystems();
        EXPECT_EQ(ConsoleLog(), listed);
    }
}

// A texture that cannot be loaded clears the texture to 0. An error line comes first, and the
// confirmation is still logged last.
TEST_F(TableTest, TextureThatCannotBeLoadedStillConfirms) {
    ParticleSystem* s = NewSystem();
    s->texture = 9;
    SetParticleTexture(1, "no-such-spark.tga");
    EXPECT_EQ(s->texture, 0u);
    std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().rfind("ERROR: ", 0), 0u);
    EXPECT_EQ(lines.back(), "Particle System [1] set to texture no-such-spark.tga");
}

// Setting the count stores it without respawning; only the reset brings liveCount from 5 to 12.
TEST_F(TableTest, NewCountShowsOnlyAfterTheNextSpawn) {
    ParticleSystem* s = SystemWithParticles(5);
    SetParticleCount(1, 12);
    EXPECT_EQ(s->liveCount, 5u);
    ResetParticleSystem(1, true);
    EXPECT_EQ(s->liveCount, 12u);
}

TEST_F(TableTest, BadIdsGetOneErrorLineAndChangeNothing) {
    // Id 100 is past the limit of 99, and 4294967295 is the largest uint32_t.
    const uint32_t badIds[] = {0, 2, 3, 99, 100, 4294967295u};  // 2 deleted, 3 and 99 never created
    const std::function<void(uint32_t)> operations[] = {
        [](uint32_t id) { DeleteParticleSystem(id); },
        [](uint32_t id) { SetParticleCount(id, 7); },
        [](uint32_t id) { SetParticleSize(id, 7); },
        [](uint32_t id) { SetParticleColor(id, 7, 7, 7, 7); },
        [](uint32_t id) { SetParticleTexture(id, "no-such-spark.tga"); },
        [](uint32_t id) { SetParticleLifetime(id, 7); },
        [](uint32_t id) { InitParticleSystem(id, 7, 7, 7, "no-such-spark.tga", 7, 7, 7, 7); },
        [](uint32_t id) { ResetParticleSystem(id, true); },
        [](uint32_t id) { EnableParticleSystem(id, true); },
        [](uint32_t id) { PauseParticleSystem(id, true); },
    };
    // System 1 stays valid throughout, so the test can show that commands on bad ids never touch a
    // good system.
    ParticleSystem* kept = SystemWithParticles(3);
    CreateParticleSystem();
    DeleteParticleSystem(2);
    for (uint32_t id : badIds) {
        for (size_t op = 0; op < std::size(operations); ++op) {
            SCOPED_TRACE(testing::Message() << "id " << id << ", operation " << op);
            ResetConsoleLog();
            operations[op](id);
            std::vector<std::string> lines = LogLines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u) << lines[0];
            // The id is matched as a signed int, so 4294967295 must appear in the message as -1.
            EXPECT_NE(lines[0].find(std::to_string(static_cast<int>(id))), std::string::npos) << lines[0];
            EXPECT_EQ(GetParticleSystem(id), nullptr);
        }
    }
    EXPECT_EQ(GetParticleSystem(1), kept);
    EXPECT_EQ(kept->count, 3u);
    EXPECT_EQ(kept->liveCount, 3u);
    EXPECT_EQ(kept->size, 0.5f);
    EXPECT_FALSE(kept->enabled);
    EXPECT_FALSE(kept->paused);
    // Calls on bad ids consume no id: 2 was used, so the next creation gets 3.
    EXPECT_EQ(CreateParticleSystem(), 3);
}

TEST_F(TableTest, CreationAfterId99IsRefusedWithOneErrorLine) {
    // Fills every id from 1 to 99, stopping at the first mismatch.
    for (int id = 1; id <= 99; ++id) ASSERT_EQ(CreateParticleSystem(), id);
    ResetConsoleLog();
    // 0 signals a refused creation, with one error line.
    EXPECT_EQ(CreateParticleSystem(), 0);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u);
    for (uint32_t id = 1; id <= 99; ++id) EXPECT_NE(GetParticleSystem(id), nullptr);
    EXPECT_EQ(GetParticleSystem(100), nullptr);
    // Deleting system 50 does not make creation possible again.
    DeleteParticleSystem(50);  // a freed slot does not come back into use
    ResetConsoleLog();
    EXPECT_EQ(CreateParticleSystem(), 0);
    // True also now that fewer than 99 exist.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR: No Particle System created: all IDs up to 99 were handed "
                                                   "out (IDs are never reused)"});
}

// The three header lines that every listing starts with, even for an empty table.
const char* const kListHeader[] = {
    "List of Particle Systems:",
    "ID\tActive\tPause\t#Particles\tLifetime\tSize\tTexture\t\tColor",
    "----------------------------------------------------------------------------------------------",
};

TEST_F(TableTest, ListingAnEmptyTablePrintsOnlyTheHeader) {
    ListParticleSystems();
    EXPECT_EQ(LogLines(), std::vector<std::string>(std::begin(kListHeader), std::end(kListHeader)));
    // The separator line is 94 dashes.
    EXPECT_EQ(std::string(kListHeader[2]).size(), 94u);
}

// Sets up two visible systems, ids 3 and 4, after deleting ids 1 and 2, and checks the field
// formats of each row.
TEST_F(TableTest, ListingShowsEveryHeldSlotInIdOrderAndSkipsEmptyOnes) {
    for (int i = 0; i < 4; ++i) CreateParticleSystem();
    DeleteParticleSystem(1);
    DeleteParticleSystem(2);
    ParticleSystem* three = GetParticleSystem(3);
    three->count = 500;
    three->lifetime = 2;
    three->size = 0.5f;
    three->texture = 7;
    const float orange[4] = {1, 0.5f, 0, 1};
    std::copy(orange, orange + 4, three->color);
    ParticleSystem* four = GetParticleSystem(4);
    four->paused = true;
    four->enabled = false;
    four->lifetime = -1.5f;
    four->count = 12345678;
    ResetConsoleLog();
    ListParticleSystems();
    std::vector<std::string> expected(std::begin(kListHeader), std::end(kListHeader));
    // The id has two digits, counts are padded to seven digits, lifetime and size have two
    // decimals, the texture number has two digits and the colour has four values with two decimals
    // each.
    expected.push_back("03\tyes\t\tno\t\t0000500\t2.00\t\t0.50\t07\t\t\t1.00/0.50/0.00/1.00");
    // A count longer than seven digits is printed in full, and a negative lifetime keeps its sign.
    expected.push_back("04\tyes\t\tyes\t\t12345678\t-1.50\t\t0.00\t00\t\t\t0.00/0.00/0.00/0.00");
    EXPECT_EQ(LogLines(), expected);
}

// A texture name of 154 characters makes the confirmation too long, so it is cut.
TEST_F(TableTest, MessageCutToFitStillEndsItsLine) {
    NewSystem();
    const std::string longName(150, 'x');
    SetParticleTexture(1, (longName + ".tga").c_str());
    PauseParticleSystem(1, true);
    std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    // The cut line is second to last; the pause line after it shows that the cut message still
    // ended with a newline.
    const std::string& cut = lines[lines.size() - 2];
    EXPECT_EQ(cut.size(), 98u);  // 99 characters with the newline
    EXPECT_EQ(cut.rfind("Particle System [1] set to texture xxx", 0), 0u);
    EXPECT_EQ(lines.back(), "Particle System [1] paused");
}

// Releasing the table logs nothing, removes every system and lets ids start again from 1.
TEST_F(TableTest, ReleaseEmptiesTheTableSilentlyAndStartsIdsAgain) {
    SystemWithParticles(10);
    CreateParticleSystem();
    ResetConsoleLog();
    ReleaseParticleSystems();
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(GetParticleSystem(1), nullptr);
    EXPECT_EQ(GetParticleSystem(2), nullptr);
    EXPECT_EQ(CreateParticleSystem(), 1);
}

}  // namespace
