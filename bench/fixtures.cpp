#include "fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "store/event_record.h"

namespace bench {

WorkDir::WorkDir(const std::string& tag) {
  // Lower case only: the runner upper-cases event paths, and a name in lower case is found at
  // once, where mkdtemp's mixed-case names would be searched without regard to case.
  static int serial = 0;
  for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
    const std::string path = std::filesystem::temp_directory_path() /
                             ("cuebatch-bench-" + tag + "-" + std::to_string(::getpid()) + "-" +
                              std::to_string(++serial));
    if (::mkdir(path.c_str(), 0700) == 0) path_ = path;
  }
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string Record(const std::string& name, const std::string& dos_path, const std::string& program,
                   float active, const std::string& switches) {
  cuebatch::EventRecord record;
  record.Store(cuebatch::TimeCreated, "09:30:00");
  record.Store(cuebatch::DateCreated, "12-01-2026");
  record.SetActive(active);
  record.Store(cuebatch::EventName, name);
  record.Store(cuebatch::EventPath, dos_path);
  record.Store(cuebatch::EventFile, program);
  record.Store(cuebatch::Switches, switches);
  record.Store(cuebatch::Comments, "benchmark event");
  return {reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

void MakeDirectory(const std::string& path) {
  std::filesystem::create_directories(path);
}

}  // namespace bench
