#include <string>

#include "console/console.h"
#include "tests/console/console_test_support.h"

class InputLine : public ConsoleTest {};

TEST_F(InputLine, AutotypeCompletesAlongSingleContinuations) {
    struct Step {
        char key;
        const char* name;
        int paramIndex;
    };
    const Step steps[] = {
        {'T', "ter", -1},
        {'S', "terset", -1},
        {'L', "tersetlod", -1},
        {'S', "tersetlodstep", 0},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(Console::KeyPressed(step.key));
        EXPECT_EQ(S().typedName, step.name);
        EXPECT_EQ(S().paramIndex, step.paramIndex);
    }
    Console::ClearLine();
    Type("p");
    EXPECT_EQ(S().typedName, "p");  // the particle commands and "profiler" branch here
    EXPECT_EQ(S().paramIndex, -1);
}

// What the README teaches: with autotype, the letters that tell a name
// apart; a letter the line has already filled in is taken as the next one.
// Without it, the full name.
TEST_F(InputLine, TypedAsTheReadmeSaysANameReachesItsCommand) {
    struct Case {
        bool autotype;
        const char* typed;
        const char* name;
        const char* values[2];
    } const cases[] = {
        {true, "pasa 1 50", "partsetamount", {"1", "50"}},
        {true, "partsetamount 1 50", "partresetsystem", {"1", "0"}},
        {false, "partsetamount 1 50", "partsetamount", {"1", "50"}},
    };
    for (const Case& c : cases) {
        Console::ClearLine();
        S().autotype = c.autotype;
        Type(c.typed);
        EXPECT_EQ(S().typedName, c.name) << c.typed;
        EXPECT_EQ(S().paramValues[0], c.values[0]) << c.typed;
        EXPECT_EQ(S().paramValues[1], c.values[1]) << c.typed;
    }
    S().autotype = true;
}

TEST_F(InputLine, SingleLetterRunsACommandWithoutParameters) {
    Type("w");
    EXPECT_EQ(S().typedName, "wireframe");
    EXPECT_EQ(S().paramIndex, 0);
    Type("\n");
    const std::string log = ConsoleLog();
    EXPECT_EQ(log.rfind(" : wireframe \nWireframe ", 0), 0u) << log;
    Type("w\n");  // back to how it was
}

TEST_F(InputLine, WithoutAutotypeABlankCompletesTheName) {
    S().autotype = false;
    Type("wir");
    EXPECT_EQ(S().typedName, "wir");
    Type(" ");
    EXPECT_EQ(S().typedName, "wireframe");
    EXPECT_EQ(S().paramIndex, 0);

    Console::ClearLine();
    Type("tersetl ");  // completion stops at a command that longer names extend
    EXPECT_EQ(S().typedName, "tersetlod");
    EXPECT_EQ(S().paramIndex, -1);
    Type(" ");
    EXPECT_EQ(S().paramIndex, 0);

    Console::ClearLine();
    Type("cam ");  // branches: nothing to complete
    EXPECT_EQ(S().typedName, "cam");
    EXPECT_EQ(S().paramIndex, -1);
}

TEST_F(InputLine, BlankOnAPrefixWithAutotypeDoesNothing) {
    Type("cam ");
    EXPECT_EQ(S().typedName, "cam");
    EXPECT_EQ(S().paramIndex, -1);
}

TEST_F(InputLine, KeysOutsideTheConsoleSetAreRefused) {
    const int refused[] = {-1, -128, 0, 33, 43, 58, 64, 91, 96, 123, 256, 257, 290, 300, 312, 400};
    for (int key : refused) {
        EXPECT_FALSE(Console::KeyPressed(key)) << key;
        EXPECT_EQ(S().typedName, "");
    }
    const int consumed[] = {'X', 'x', ',', '9', 302, 311, 32, 298, 299};
    for (int key : consumed) EXPECT_TRUE(Console::KeyPressed(key)) << key;
    EXPECT_EQ(S().typedName, "");  // none of them continues a name from the root
    EXPECT_EQ(S().paramIndex, -1);
}

TEST_F(InputLine, ValueCharactersFollowTheParameterType) {
    S().autotype = false;  // full names are typed
    struct Case {
        const char* typed;  // name, blank, keys of the first value
        const char* slot0;
        int paramIndex;
        const char* slot1 = "";
    };
    const Case cases[] = {
        {"camsetfov 1.2.3", "1.23", 0},
        {"camsetfov -50", "50", 0},
        {"tersetlod 1.5x", "15", 0},
        {"script My_File.v2/x,y-z", "myfile.v2/x,y-z", 0},
        {"partenablesystem 2 1", "2", 2, "1"},   // a boolean is finished as soon as it is typed
        {"partenablesystem 2 1 ", "2", 2, "1"},  // and a blank after it does nothing
        {"partenablesystem 2 7", "2", 1},        // other characters are no boolean
        {"camrotate 30  ", "30", 1},             // the second blank is ignored
    };
    for (const Case& c : cases) {
        Console::ClearLine();
        Type(c.typed);
        EXPECT_EQ(S().paramValues[0], c.slot0) << c.typed;
        EXPECT_EQ(S().paramIndex, c.paramIndex) << c.typed;
        if (c.paramIndex >= 1) {
            EXPECT_EQ(S().paramValues[1], c.slot1) << c.typed;
        }
    }
}

TEST_F(InputLine, KeypadDigitsTypeDigits) {
    S().autotype = false;  // full names are typed
    Type("camsetfov ");
    Console::KeyPressed(302 + 6);
    Console::KeyPressed(302 + 0);
    EXPECT_EQ(S().paramValues[0], "60");
}

TEST_F(InputLine, CharactersAfterTheLastParameterAreDropped) {
    S().autotype = false;  // full names are typed
    Type("tersetlodstep 60 70\n");
    EXPECT_EQ(ConsoleLog(), " : tersetlodstep 60 \n\n");
}

TEST_F(InputLine, LoneDotBecomesZeroWithBlankOrEnter) {
    S().autotype = false;  // full names are typed
    Type("camsetviewdistance . .");
    EXPECT_EQ(S().paramValues[0], "0.0");
    EXPECT_EQ(S().paramValues[1], ".");
    ResetConsoleLog();
    Type("\n");
    EXPECT_EQ(ConsoleLog().rfind(" : camsetviewdistance 0.0 0.0 \n", 0), 0u) << ConsoleLog();
}

TEST_F(InputLine, PageKeysScrollWithinTheRing) {
    for (int i = 0; i < 155; ++i) Console::KeyPressed(KEY_PAGE_UP);
    EXPECT_EQ(S().scrollOffset, 154u);
    Console::KeyPressed(KEY_PAGE_DOWN);
    EXPECT_EQ(S().scrollOffset, 153u);
    Type("\n");
    EXPECT_EQ(S().scrollOffset, 0u);
    Console::KeyPressed(KEY_PAGE_DOWN);
    EXPECT_EQ(S().scrollOffset, 0u);
}

TEST_F(InputLine, BackspaceWalksBackThroughSlotsAndName) {
    S().autotype = false;
    Type("camrotate 30 4");
    S().autotype = true;
    struct Step {
        const char* name;
        int paramIndex;
        const char* slot;  // text of the slot at paramIndex, if any
    };
    const Step steps[] = {
        {"camrotate", 1, ""},                                                      // last character of slot 1 removed
        {"camrotate", 0, "30"},                                                    // back into slot 0, its text kept
        {"camrotate", 0, "3"},  {"camrotate", 0, ""}, {"camrotate", -1, nullptr},  // name entry with the name as it was
        {"cam", -1, nullptr},                                                      // back to where names branch
        {"", -1, nullptr},      {"", -1, nullptr},                                 // at the root nothing happens
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(Console::KeyPressed(KEY_BACKSPACE));
        EXPECT_EQ(S().typedName, step.name);
        ASSERT_EQ(S().paramIndex, step.paramIndex);
        if (step.slot) {
            EXPECT_EQ(S().paramValues[step.paramIndex], step.slot);
        }
    }
    EXPECT_EQ(S().currentNode, &S().nameTree);
}

TEST_F(InputLine, BackspacePassesNodesHoldingCommandsWithAutotype) {
    Type("tsls");  // completes to "tersetlodstep"
    ASSERT_EQ(S().paramIndex, 0);
    Console::KeyPressed(KEY_BACKSPACE);  // leave the empty first slot
    Console::KeyPressed(KEY_BACKSPACE);
    EXPECT_EQ(S().typedName, "terset");
    Type("5");  // editing continues at "terset": "5" continues no name
    EXPECT_EQ(S().typedName, "terset");
    Type("t");
    EXPECT_EQ(S().typedName, "tersetthreshold");
}

TEST_F(InputLine, BackspaceRemovesOneCharacterWithoutAutotype) {
    S().autotype = false;
    Type("tersetlodstep");
    Console::KeyPressed(KEY_BACKSPACE);
    EXPECT_EQ(S().typedName, "tersetlodste");
    for (int i = 0; i < 5; ++i) Console::KeyPressed(KEY_BACKSPACE);
    EXPECT_EQ(S().typedName, "tersetl");
    Type("od");
    EXPECT_NE(S().currentNode->command, nullptr);
    EXPECT_EQ(S().currentNode->command->name, "tersetlod");
}
