#include "host/posix/pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "host/posix/child_start.h"
#include "host/posix/pipe_signal.h"

namespace cuebatch {
namespace {

constexpr const char* kShell = "/bin/sh";

// Descriptors the pipeline opened, closed when it is done with them.
class OwnedFds {
 public:
  OwnedFds() = default;
  OwnedFds(const OwnedFds&) = delete;
  OwnedFds& operator=(const OwnedFds&) = delete;
  ~OwnedFds() {
    for (const int fd : fds_) ::close(fd);
  }
  int Keep(int fd) {
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  void Close(int fd) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i] != fd) continue;
      ::close(fd);
      fds_[i] = fds_.back();
      fds_.pop_back();
      return;
    }
  }

 private:
  std::vector<int> fds_;
};

// A pipe whose ends close on exec and stand above the standard descriptors.
bool MakePipe(OwnedFds& owned, int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (ends[i] < 3) {
      const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
      ::close(ends[i]);
      ends[i] = moved;
    }
    owned.Keep(ends[i]);
  }
  return ends[0] >= 0 && ends[1] >= 0;
}

// The caller's file as a descriptor above the standard ones (a copy when it is one of them).
int AboveStandard(OwnedFds& owned, HostFile file) {
  const int fd = static_cast<int>(file);
  if (fd >= 3 || fd < 0) return fd;
  return owned.Keep(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

int OpenNull(OwnedFds& owned, int mode) {
  const int fd = ::open("/dev/null", mode | O_CLOEXEC);
  if (fd < 0 || fd >= 3) return owned.Keep(fd);
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return owned.Keep(moved);
}

// Bytes the host writes into a stage's input, and a stage's output it collects.
struct Feed {
  int fd;
  const std::string* bytes;
  std::size_t done;
};
struct Drain {
  int fd;
  std::string* into;
};

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes what the stages read and reads what they write, until every feed is written (or its
// reader has gone) and every drain has come to its end. Should the wait itself fail, the pipes
// are closed all the same, so that no stage waits on them for ever.
void FeedAndDrain(OwnedFds& owned, std::vector<Feed>& feeds, std::vector<Drain>& drains) {
  while (!feeds.empty() || !drains.empty()) {
    std::vector<pollfd> polls;
    for (const Feed& f : feeds) polls.push_back({f.fd, POLLOUT, 0});
    for (const Drain& d : drains) polls.push_back({d.fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      for (const Feed& f : feeds) owned.Close(f.fd);
      for (const Drain& d : drains) owned.Close(d.fd);
      return;
    }
    for (std::size_t i = feeds.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      Feed& f = feeds[i];
      const ssize_t n = ::write(f.fd, f.bytes->data() + f.done, f.bytes->size() - f.done);
      if (n > 0) f.done += static_cast<std::size_t>(n);
      const bool again = n < 0 && (errno == EAGAIN || errno == EINTR);
      if ((n < 0 && !again) || f.done == f.bytes->size()) {
        owned.Close(f.fd);
        feeds.erase(feeds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    const std::size_t first_drain = polls.size() - drains.size();
    for (std::size_t i = drains.size(); i-- > 0;) {
      if (polls[first_drain + i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(drains[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        drains[i].into->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        owned.Close(drains[i].fd);
        drains.erase(drains.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

ChildOutcome Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildOutcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal_number = WTERMSIG(status);
  return outcome;
}

}  // namespace

PipelineOutcome RunPipelineStages(const PipelineRun& run, const std::vector<int>& default_signals,
                                  std::atomic<pid_t>* own_group) {
  const std::size_t count = run.stages.size();
  PipelineOutcome outcome;
  outcome.stages.assign(count, ChildOutcome());
  outcome.captured.assign(count, std::string());
  std::vector<char*> environment;
  if (run.environment) environment = Pointers(*run.environment);
  // A stage that quits before it has read what it was given must not end this program.
  std::optional<PipeSignalBlocked> blocked;
  for (const PipelineStage& stage : run.stages) {
    if (stage.input == PipelineStage::From::kBytes && !blocked) blocked.emplace();
  }
  OwnedFds owned;
  std::vector<Feed> feeds;
  std::vector<Drain> drains;
  std::vector<pid_t> pids(count, -1);
  pid_t group = -1;
  int carried = -1;  // the read end of the pipe from the stage before
  for (std::size_t i = 0; i < count; ++i) {
    const PipelineStage& stage = run.stages[i];
    int ends[2] = {-1, -1};
    ChildSetup setup;
    int give_away[2] = {-1, -1};  // the child's ends, closed here once it has them
    switch (stage.input) {
      case PipelineStage::From::kInherit:
        break;
      case PipelineStage::From::kNull:
        setup.input = give_away[0] = OpenNull(owned, O_RDONLY);
        break;
      case PipelineStage::From::kFile:
        setup.input = AboveStandard(owned, stage.input_file);
        break;
      case PipelineStage::From::kBytes:
        if (MakePipe(owned, ends)) {
          setup.input = give_away[0] = ends[0];
          SetNonBlocking(ends[1]);
          feeds.push_back({ends[1], &stage.input_bytes, 0});
        }
        break;
      case PipelineStage::From::kPrevious:
        setup.input = give_away[0] = carried;
        carried = -1;
        break;
    }
    // A pipe from the stage before that this stage does not read is closed: its writer sees
    // that no one reads.
    if (carried >= 0) owned.Close(carried);
    carried = -1;
    switch (stage.output) {
      case PipelineStage::To::kInherit:
        break;
      case PipelineStage::To::kNull:
        setup.output = give_away[1] = OpenNull(owned, O_WRONLY);
        break;
      case PipelineStage::To::kFile:
        setup.output = AboveStandard(owned, stage.output_file);
        break;
      case PipelineStage::To::kCapture:
        if (MakePipe(owned, ends)) {
          setup.output = give_away[1] = ends[1];
          SetNonBlocking(ends[0]);
          drains.push_back({ends[0], &outcome.captured[i]});
        }
        break;
      case PipelineStage::To::kNext:
        if (MakePipe(owned, ends)) {
          setup.output = give_away[1] = ends[1];
          carried = ends[0];
        }
        break;
    }
    std::vector<char*> argv = Pointers(stage.argv);
    std::vector<std::string> shell_words = {kShell};
    shell_words.insert(shell_words.end(), stage.argv.begin(), stage.argv.end());
    std::vector<char*> fallback = Pointers(shell_words);
    setup.fallback = fallback.data();
    if (run.environment) setup.environment = environment.data();
    if (own_group != nullptr) setup.process_group = group > 0 ? group : 0;
    const int error =
        stage.argv.empty() ? ENOENT : StartChild(argv.data(), default_signals, &pids[i], setup);
    if (error == ENOENT || error == ENOTDIR) {
      outcome.stages[i] = SpawnResult::kNotFound;
    } else if (error != 0) {
      outcome.stages[i] = SpawnResult::kNotStartable;
    } else if (own_group != nullptr && group < 0) {
      group = pids[i];
      own_group->store(group);
    }
    for (const int fd : give_away) owned.Close(fd);
  }
  if (carried >= 0) owned.Close(carried);
  FeedAndDrain(owned, feeds, drains);
  for (std::size_t i = 0; i < count; ++i) {
    if (outcome.stages[i].Ran() && pids[i] > 0) outcome.stages[i] = Reap(pids[i]);
  }
  return outcome;
}

}  // namespace cuebatch
