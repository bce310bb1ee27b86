#pragma once
// Helpers for the converter's tests: a temporary directory per test, PCX fixtures written
// into it, and a simulated machine to run the program on.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kit.h"
#include "kit/pcx_writer.h"
#include "kit/sim_device.h"

namespace vorline::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// A picture of the given size whose colour index at (x, y) is colour(x, y).
kit::PcxPicture make_picture(int width, int height,
                             const std::function<std::uint8_t(int x, int y)>& colour);

// 320 x 200 in four vertical bands of 20 columns that repeat: band b holds colour indices
// b * 64 ... b * 64 + 63, every value of the band appearing down the rows. A box at x = 0
// sees the four bands in columns 0-19, 20-39, 40-59 and 60-78.
kit::PcxPicture band_picture();
// The text picture of the band picture with the box at x = 0, when the four bands print as
// the four characters of `chars`: 24 equal lines, each ended by `line_end`.
std::string band_text(std::string_view chars, std::string_view line_end);

// The console's last bytes after the exit sequence.
std::string exit_sequence_bytes();

// Names parameterised cases after their `name` field.
struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& p) const {
    return std::string(p.param.name);
  }
};

bool exists(const std::string& path);

// Runs `body` in a child process and returns its wait status.
int in_child(const std::function<int()>& body);

// Writes `bytes` to `path`, replacing what was there.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void write_pcx(const std::string& path, const kit::PcxPicture& picture);
std::string read_file(const std::string& path);

// A simulated machine with the kit on it. Schedule keys on `device`, then run.
struct SimMachine {
  kit::SimDevice device;
  kit::Kit kit{device};

  // Runs the program with argv[0] "vorline" followed by `args`.
  int run(std::initializer_list<std::string> args);
};

}  // namespace vorline::test
