#include "screens/setup_menu.h"

#include <filesystem>
#include <string>

#include "platform/files/record_file.h"
#include "screens/screen_check.h"
#include "screens/screen_layouts.h"

namespace cuebatch::testing {
namespace {

class SetupMenuTest : public Scenario {
 protected:
  // The menu as it is painted, for comparing with what the program shows.
  static ConsoleModel PaintedMenu() {
    const ConsoleModel shown = Console();
    ClearScreen();
    DrawScreen(MenuLayout);
    ConsoleModel menu = Console();
    Console() = shown;
    return menu;
  }

  void AddOneEventKeys() {
    host_.keys.push_back("a");
    for (const char* field : {"n", "p", "f"}) {
      host_.keys.push_back(field);
      host_.Type("X\r");
    }
    host_.keys.push_back("q");
  }

  void ExpectClosingScreen(int exit_code) {
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(TextAt(3, 2, "Cuebatch Version 2.10", 15));
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EQ(Console().CursorRow(), 7);
    EXPECT_EQ(Console().CursorColumn(), 1);
    EXPECT_FALSE(IsOpen(1));
  }
};

TEST_F(SetupMenuTest, OtherKeysChangeNothingAndQuitShowsTheClosingScreen) {
  Looks looks(host_);
  host_.keys = {"x", "5", std::string("\0H", 2), "", "\r", "\x1b", "z", "\t", kLook, "Q"};
  const int exit_code = RunMain({"-C"});
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_TRUE(SameCells(looks[0], PaintedMenu()));
  EXPECT_EQ(looks[0].CursorRow(), 13);
  EXPECT_EQ(looks[0].CursorColumn(), 52);
  ExpectClosingScreen(exit_code);
  EXPECT_TRUE(host_.keys.empty());
}

TEST_F(SetupMenuTest, LowerCaseQuitsToo) {
  host_.keys = {"q"};
  ExpectClosingScreen(RunMain({"-C"}));
}

TEST_F(SetupMenuTest, EachCommandKeyReopensTheStoreOpensItsScreenAndComesBack) {
  struct Case {
    std::string key;
    int row;
    std::string_view text;  // what identifies the screen, from column 3
  };
  const Case cases[] = {
      {"V", 17, "<Q>uit"},
      {"v", 17, "<Q>uit"},
      {"E", 17, "<A>ctive       <N>ame"},
      {"e", 17, "<A>ctive       <N>ame"},
      {"D", 16, "<+> Increase     <D>elete"},
      {"d", 16, "<+> Increase     <D>elete"},
      {"P", 17, "<P>rint All    <S>ingle"},
      {"p", 17, "<P>rint All    <S>ingle"},
      {"T", 17, "<T>est         <Q>uit"},
      {"t", 17, "<T>est         <Q>uit"},
      {"A", 16, "<A>ctive     <N>ame"},
      {"a", 16, "<A>ctive     <N>ame"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(StorePath());
    Console().Reset();
    Looks looks(host_);
    // The entry form writes an event and closes the store; the next screen counts it.
    AddOneEventKeys();
    // The entry form's first poll writes its status line, and the menu's first read after its
    // repainting places the cursor.
    for (const std::string& key :
         {c.key, std::string(), kLook, std::string("q"), std::string(), kLook, std::string("q")}) {
      host_.keys.push_back(key);
    }
    const int exit_code = RunMain({"-C"});
    ASSERT_EQ(looks.size(), 2u) << c.key;
    EXPECT_TRUE(TextIn(looks[0], c.row, 3, c.text)) << c.key;
    const bool entry_form = c.key == "A" || c.key == "a";
    EXPECT_EQ(RowFrom(looks[0], 2, 3), entry_form ? "Event #  2  Of #  1" : "Event #  1  Of #  1")
        << c.key;
    EXPECT_TRUE(SameCells(looks[1], PaintedMenu())) << c.key;
    EXPECT_EQ(looks[1].CursorRow(), 13) << c.key;
    EXPECT_EQ(looks[1].CursorColumn(), 52) << c.key;
    ExpectClosingScreen(exit_code);
    EXPECT_EQ(StoreBytes().size(), 234u) << c.key;
  }
}

TEST_F(SetupMenuTest, QuitRightAfterTheEntryFormClosedTheStoreIsNoError) {
  AddOneEventKeys();
  host_.keys.push_back("q");
  ExpectClosingScreen(RunMain({"-C"}));
  EXPECT_EQ(StoreBytes().size(), 234u);
}

}  // namespace
}  // namespace cuebatch::testing
