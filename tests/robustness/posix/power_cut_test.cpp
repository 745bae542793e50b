// A power cut the moment the program says a change is done: the event file on an ext4 file
// system of its own, on a loop device, whose image is copied as soon as the program has ended.
// The copy is what the disk held at that moment; mounted (its journal replayed), it must hold the
// change.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "robustness/fault_tools.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

// A loop device over an image file, detached at the end.
class LoopDevice {
 public:
  explicit LoopDevice(const fs::path& image) {
    const ChildRun attach = RunChild({"/usr/sbin/losetup", "-f", "--show", image.string()}, {});
    if (attach.exit_code == 0) device_ = attach.output.substr(0, attach.output.find('\n'));
    why_not_ = attach.output;
  }
  ~LoopDevice() {
    if (!device_.empty()) RunChild({"/usr/sbin/losetup", "-d", device_}, {});
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& device() const { return device_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string device_;
  std::string why_not_;
};

class Mounted {
 public:
  Mounted(const std::string& device, const fs::path& where, const char* options) : where_(where) {
    fs::create_directories(where);
    mounted_ = ::mount(device.c_str(), where.c_str(), "ext4", 0, options) == 0;
    if (!mounted_) why_not_ = std::strerror(errno);
  }
  ~Mounted() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string why_not_;
};

class PowerCutTest : public Scenario {};

TEST_F(PowerCutTest, AnAddAnEditAndADeletionAreOnTheDiskWhenTheProgramEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  if (!fs::exists("/usr/sbin/losetup") || !fs::exists("/usr/sbin/mkfs.ext4")) {
    GTEST_SKIP() << "losetup or mkfs.ext4 is not installed";
  }
  // Private mounts: nothing this test mounts is seen outside it.
  fs::create_directory(dir_ / "tmp");
  PrivateTmpfs scratch(dir_ / "tmp", "size=80m");
  if (!scratch.mounted()) GTEST_SKIP() << scratch.why_not();
  const fs::path image = dir_ / "tmp" / "disk.img";
  std::ofstream(image).close();
  fs::resize_file(image, 32 << 20);
  const ChildRun mkfs = RunChild({"/usr/sbin/mkfs.ext4", "-q", "-F", image.string()}, {});
  ASSERT_EQ(mkfs.exit_code, 0) << mkfs.output;
  const LoopDevice loop(image);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device can be made here: " << loop.why_not();
  // A long journal commit interval, so that only what the program forces reaches the disk.
  const Mounted disk(loop.device(), dir_ / "disk", "commit=600");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount ext4 here: " << disk.why_not();
  const fs::path data = dir_ / "disk" / "DATA";
  fs::create_directory(data);
  WriteBytes(data / "VUDO.DAT", DistinctEvents(3));
  {
    const int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::syncfs(fd);
    ::close(fd);
  }

  const struct {
    const char* command;
    const char* expect;  // the event name that must be on the disk, at 22 + 234 * (record - 1)
    int record;
    std::size_t records;
  } steps[] = {
      {"append", "appended", 4, 4},
      {"rename-first edited", "edited", 1, 4},
      {"compact 2", "event 3", 2, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ChildOptions options;
    options.directory = dir_ / "disk";
    options.env = {DriverEnv(step.command)};
    const ChildRun run = RunChild(DriverCommand(), options);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const fs::path copy = dir_ / "tmp" / "copy.img";
    fs::copy_file(image, copy, fs::copy_options::overwrite_existing);
    const LoopDevice copy_loop(copy);
    ASSERT_FALSE(copy_loop.device().empty()) << copy_loop.why_not();
    const Mounted after(copy_loop.device(), dir_ / "after", "");
    ASSERT_TRUE(after.mounted()) << after.why_not();
    const std::string store = FileBytes(dir_ / "after" / "DATA" / "VUDO.DAT").value_or("");
    EXPECT_EQ(store.size(), step.records * 234);
    const std::size_t at = 22 + 234 * static_cast<std::size_t>(step.record - 1);
    ASSERT_GE(store.size(), at + 20);
    EXPECT_EQ(store.substr(at, std::strlen(step.expect)), step.expect);
  }
}

}  // namespace
}  // namespace cuebatch::testing
