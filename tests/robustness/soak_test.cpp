// A soak on the test platform: 10,000 keys from a seeded generator across the setup screens,
// against a store of a few events. The generator follows the screens with a small model (which
// screen is up, what the entry form holds, how many records the store has) and picks each key
// from what that screen answers to and from keys it must ignore. At every key the program waits
// for, the event file must be whole records and as long as the adds and deletes made so far say;
// the program must never stop on an error, and it must end through Quit at the end.
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "robustness/fault_tools.h"
#include "store/event_record.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using namespace std::string_literals;

// kInput: a line being typed on the entry form or the Edit screen; kConfirm: the Delete screen
// asking whether to delete.
enum class Screen { kMenu, kEntry, kView, kEdit, kDelete, kPrint, kTest, kInput, kConfirm, kDone };

class SoakModel {
 public:
  explicit SoakModel(int records, std::uint32_t seed) : records_(records), random_(seed) {}

  // The next key for the screen the model says is up, with the model moved on by it.
  std::string NextKey(bool closing) {
    if (closing) return Close();
    switch (screen_) {
      case Screen::kMenu:
        return Menu();
      case Screen::kEntry:
        return Entry();
      case Screen::kInput:
        return Input();
      case Screen::kConfirm:
        return Confirm();
      case Screen::kDone:
        return "";
      default:
        return Browse();
    }
  }

  Screen screen() const { return screen_; }
  // The layout the screen paints, to tell from the console which screen is up.
  Screen Layout() const {
    return screen_ == Screen::kInput     ? input_screen_
           : screen_ == Screen::kConfirm ? Screen::kDelete
                                         : screen_;
  }
  int records() const { return records_; }
  int adds() const { return adds_; }
  int deletes() const { return deletes_; }
  int keys() const { return keys_; }
  // The last keys sent, for a failure message.
  std::string Recent() const {
    std::string text;
    for (const std::string& key : recent_) {
      for (const char c : key) {
        text += c >= 0x20 && c < 0x7f ? std::string(1, c) : "<" + std::to_string(int{c}) + ">";
      }
      text += ' ';
    }
    return text;
  }
  void Sent(const std::string& key) {
    recent_.push_back(key);
    if (recent_.size() > 40) recent_.erase(recent_.begin());
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  std::string Letter(char upper) {
    ++keys_;
    return std::string(1, Chance(30) ? static_cast<char>(upper - 'A' + 'a') : upper);
  }
  // A key that means nothing on a screen that answers to `taken`.
  std::string Junk(std::string_view taken) {
    ++keys_;
    static const std::vector<std::string> kSpecial = {
        "\r",   "\x1b", "\b",   "\t",   "0",    "7",    "!",    " ",
        "\0H"s, "\0P"s, "\0K"s, "\0M"s, "\0;"s, "\0G"s, "\0O"s, "\0S"s};
    if (Chance(50))
      return kSpecial[static_cast<std::size_t>(Pick(static_cast<int>(kSpecial.size())))];
    for (;;) {
      const char c = static_cast<char>('A' + Pick(26));
      if (taken.find(c) == std::string_view::npos) {
        return std::string(1, Chance(30) ? static_cast<char>(c - 'A' + 'a') : c);
      }
    }
  }

  std::string Menu() {
    if (Chance(25)) return Junk("VEADQPT");
    static constexpr char kKeys[] = "VVEEAAADPT";
    const char key = kKeys[Pick(sizeof kKeys - 1)];
    shown_ = 1;
    screen_ = key == 'V'   ? Screen::kView
              : key == 'E' ? Screen::kEdit
              : key == 'A' ? Screen::kEntry
              : key == 'D' ? Screen::kDelete
              : key == 'P' ? Screen::kPrint
                           : Screen::kTest;
    if (screen_ == Screen::kEntry) {
      filled_ = 0;
      entry_fields_.assign(5, std::string());
    }
    return Letter(key);
  }

  std::string Entry() {
    const int roll = Pick(100);
    if (roll < 20) return Junk("ANPFSCQ");
    if (roll < 30) return Letter('A');
    if (roll < 42) {
      // Finish: written only when name, path and file are all filled.
      if (filled_ == 7) {
        ++records_;
        ++adds_;
      }
      screen_ = Screen::kMenu;
      return Letter('Q');
    }
    static constexpr char kFields[] = "NNNPPPFFFSC";
    const char key = kFields[Pick(sizeof kFields - 1)];
    StartInput(Screen::kEntry, key);
    return Letter(key);
  }

  void StartInput(Screen from, char field) {
    input_screen_ = from;
    input_field_ = field;
    line_.clear();
    screen_ = Screen::kInput;
  }

  static std::size_t Width(char field) {
    return field == 'N' ? 20 : field == 'F' ? 8 : field == 'C' ? 64 : 60;
  }
  static bool Blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
  }

  std::string Input() {
    const int roll = Pick(100);
    if (roll < 12) {
      ++keys_;
      FinishInput();
      return "\r";
    }
    if (roll < 20) {
      ++keys_;
      if (!line_.empty()) line_.pop_back();
      return "\b";
    }
    // Letters, digits and blanks only: no typed path or program can reach outside the scratch
    // directory or name the event file when the Test screen runs it.
    static constexpr char kTyped[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789   ";
    ++keys_;
    const char c = kTyped[Pick(sizeof kTyped - 1)];
    if (line_.size() < 255) line_ += c;
    return std::string(1, c);
  }

  void FinishInput() {
    const std::string stored = line_.substr(0, std::min(line_.size(), Width(input_field_)));
    if (input_screen_ == Screen::kEntry) {
      const int bit = input_field_ == 'N'   ? 1
                      : input_field_ == 'P' ? 2
                      : input_field_ == 'F' ? 4
                                            : 0;
      if (bit != 0) filled_ = Blank(stored) ? filled_ & ~bit : filled_ | bit;
      screen_ = Screen::kEntry;
      return;
    }
    // A field editor writes the shown record when the input is not blank; on an empty store that
    // record is record 1, which the write creates.
    if (!Blank(line_) && records_ == 0) {
      records_ = 1;
      ++adds_;
    }
    screen_ = Screen::kEdit;
  }

  std::string Browse() {
    const int roll = Pick(100);
    const std::string_view extra = screen_ == Screen::kEdit     ? "ANPFSC"
                                   : screen_ == Screen::kDelete ? "D"
                                   : screen_ == Screen::kPrint  ? "PS"
                                   : screen_ == Screen::kTest   ? "T"
                                                                : "";
    if (roll < 25) return Junk(std::string("+-Q") + std::string(extra));
    if (roll < 45) {
      ++keys_;
      shown_ = std::max(1, std::min(records_, shown_ + 1));
      return "+";
    }
    if (roll < 58) {
      ++keys_;
      shown_ = std::max(1, shown_ - 1);
      return "-";
    }
    if (roll < 70 || extra.empty()) {
      screen_ = Screen::kMenu;
      return Letter('Q');
    }
    const char key = extra[static_cast<std::size_t>(Pick(static_cast<int>(extra.size())))];
    // D asks first, when there is a record to delete; A switches the shown record, when there is
    // one, without changing the count.
    if (screen_ == Screen::kDelete && records_ > 0) screen_ = Screen::kConfirm;
    if (screen_ == Screen::kEdit && key != 'A') StartInput(Screen::kEdit, key);
    return Letter(key);
  }

  // The answer to "Delete this event? (Y/N)": Y deletes, any other key keeps the event.
  std::string Confirm() {
    screen_ = Screen::kDelete;
    if (Chance(40)) return Junk("Y");
    --records_;
    ++deletes_;
    shown_ = std::max(1, std::min(shown_, records_));
    return Letter('Y');
  }

  // Back to the menu and out: Enter ends an input, Q leaves a screen, Q at the menu quits.
  std::string Close() {
    if (screen_ == Screen::kConfirm) {
      screen_ = Screen::kDelete;
      return "N";
    }
    if (screen_ == Screen::kInput) {
      FinishInput();
      return "\r";
    }
    if (screen_ == Screen::kMenu) {
      screen_ = Screen::kDone;
      return "Q";
    }
    if (screen_ == Screen::kEntry && filled_ == 7) {
      ++records_;
      ++adds_;
    }
    screen_ = Screen::kMenu;
    return "Q";
  }

  Screen screen_ = Screen::kMenu;
  Screen input_screen_ = Screen::kEntry;
  char input_field_ = 'N';
  std::string line_;
  int filled_ = 0;
  std::vector<std::string> entry_fields_;
  int shown_ = 1;
  int records_;
  int adds_ = 0;
  int deletes_ = 0;
  int keys_ = 0;
  std::vector<std::string> recent_;
  std::mt19937 random_;
};

// Which layout the console shows, read from its fixed texts.
Screen LayoutOnScreen() {
  const std::string row2 = Console().RowText(2);
  const std::string row4 = Console().RowText(4);
  if (row2.find("Cuebatch Setup Menu") != std::string::npos) return Screen::kMenu;
  if (row4.substr(2, 12) == "Today's Time") return Screen::kEdit;
  if (row4.substr(2, 12) == "Time Created") return Screen::kView;
  if (row4.substr(2, 4) == "Time") return Screen::kEntry;
  return Screen::kDone;
}

bool SameLayout(Screen model, Screen shown) {
  const bool record_screen = model == Screen::kView || model == Screen::kDelete ||
                             model == Screen::kPrint || model == Screen::kTest;
  return record_screen ? shown == Screen::kView : shown == model;
}

using SoakTest = Scenario;

TEST_F(SoakTest, TenThousandKeysKeepTheFileWholeAndCounted) {
  constexpr int kKeys = 10000;
  WriteStore(DistinctEvents(3));
  SoakModel model(3, 20261222);
  int checks = 0;
  int held = 0;
  host_.on_poll = [&] {
    if (!host_.keys.empty()) return;
    // The program waits for a key: everything before it has been done.
    const auto length = std::filesystem::file_size(StorePath());
    // After a test run (or a deletion whose commands printed something) the output stays on the
    // screen until a key is pressed: any key, which the model does not see.
    const bool holding = Console().RowText(kScreenRows).starts_with("Press any key to return");
    ++checks;
    std::string failure;
    if (length % kEventRecordLength != 0) {
      failure = "the file holds a partial record: " + std::to_string(length) + " bytes";
    } else if (length != static_cast<std::uintmax_t>(model.records()) * kEventRecordLength) {
      failure = "the file holds " + std::to_string(length / kEventRecordLength) +
                " records; the adds and deletes made leave " + std::to_string(model.records());
    } else if (!holding && model.screen() != Screen::kDone &&
               !SameLayout(model.Layout(), LayoutOnScreen())) {
      failure = "the screen is not the one the keys lead to:\n" + Console().RowText(2) + "\n" +
                Console().RowText(4);
    }
    if (!failure.empty()) {
      throw std::runtime_error(failure + " (after " + std::to_string(model.keys()) +
                               " keys; the last: " + model.Recent() + ")");
    }
    if (holding) {
      host_.keys.push_back(" ");
      ++held;
      return;
    }
    const std::string key = model.NextKey(model.keys() >= kKeys);
    if (!key.empty()) host_.keys.push_back(key);
    model.Sent(key);
  };
  host_.idle_polls_allowed = 1000;
  const int exit_code = RunMain({"-C"});
  EXPECT_EQ(exit_code, 0) << "the program stopped on an error";
  EXPECT_EQ(model.screen(), Screen::kDone) << "the program ended before its Quit";
  EXPECT_GE(model.keys(), kKeys);
  EXPECT_EQ(StoreBytes().size(), static_cast<std::size_t>(model.records()) * kEventRecordLength);
  int swaps = 0;
  for (const std::string& line : CommandLog()) swaps += line == "DEL VUDO.DAT";
  EXPECT_EQ(swaps, model.deletes()) << "each deletion rewrites the file once";
  EXPECT_GT(model.adds(), 0);
  EXPECT_GT(model.deletes(), 0);
  RecordProperty("adds", model.adds());
  RecordProperty("deletes", model.deletes());
  RecordProperty("checks", checks);
  RecordProperty("held screens", held);
}

}  // namespace
}  // namespace cuebatch::testing
