// What the benchmarks run against: work directories with a DATA directory and a store, the event
// directories of the runner and the scripts of its baselines.
#pragma once

#include <string>
#include <vector>

namespace bench {

// A fresh directory under the system's temporary directory, removed by the destructor.
class WorkDir {
 public:
  explicit WorkDir(const std::string& tag);
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One 234-byte record: a name, a directory, a program, the Active value and the switches.
std::string Record(const std::string& name, const std::string& dos_path, const std::string& program,
                   float active, const std::string& switches = "");

void WriteFile(const std::string& path, const std::string& bytes);
void CopyFile(const std::string& from, const std::string& to);
void MakeDirectory(const std::string& path);

}  // namespace bench
