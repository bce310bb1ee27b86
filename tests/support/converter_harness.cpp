/*
 * Gives the converter's tests directories, picture files and expected text, and two ways to run
 * code. SimMachine::run calls the converter in the test's own process on a simulated kit, while
 * in_child forks, so a body that ends its process leaves the test running. Pictures are built in
 * memory first; write_pcx encodes them and passes the bytes to write_bytes.
 */
#include "support/converter_harness.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "converter/driver.h"

namespace vorline::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "vorline-test-XXXXXX").string();
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  // mkdtemp overwrites the X's in place, so it needs a writable buffer with its own terminating
  // zero.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  // The error_code overloads keep a failed clean-up from throwing out of the destructor.
  std::error_code ec;
  // A test may have made the directory read-only; give write access back first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

kit::PcxPicture make_picture(int width, int height,
                             const std::function<std::uint8_t(int x, int y)>& colour) {
  kit::PcxPicture picture;
  picture.width = width;
  picture.height = height;
  picture.indices.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.indices.push_back(colour(x, y));
  }
  picture.palette = kit::grey_palette();
  return picture;
}

kit::PcxPicture band_picture() {
  return make_picture(320, 200, [](int x, int y) {
    // At x = 25, y = 3 the band is 1 and the index 64 + (21 + 25) % 64 = 110. As 7 is odd, 64
    // successive rows of a column take all 64 values of its band.
    const int band = (x / 20) % 4;
    return static_cast<std::uint8_t>(band * 64 + (y * 7 + x) % 64);
  });
}

std::string band_text(std::string_view chars, std::string_view line_end) {
  std::string line;
  for (int c = 0; c < 79; ++c) line.push_back(chars[static_cast<std::size_t>(c / 20)]);
  line.append(line_end);
  std::string text;
  for (int r = 0; r < 24; ++r) text += line;
  return text;
}

std::string exit_sequence_bytes() {
  return std::string("\x1b[2J") + "\r\n" +
         "VORLINE v1.0 - text art from PCX pictures, by the vorline developers" + "\r\n" + "\r\n";
}

bool exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow the link, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

void write_pcx(const std::string& path, const kit::PcxPicture& picture) {
  write_bytes(path, kit::encode_pcx(picture));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  text << in.rdbuf();
  return text.str();
}

int SimMachine::run(std::initializer_list<std::string> args) {
  std::vector<std::string> storage;
  storage.emplace_back("vorline");
  storage.insert(storage.end(), args.begin(), args.end());
  // The pointers are taken once storage is complete, since growing it could move the strings. The
  // closing null is not counted in argc.
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return converter::run_program(static_cast<int>(storage.size()), argv.data(), kit);
}

// The result is the raw waitpid status, to be taken apart with WIFEXITED and the like. _exit skips
// the atexit handlers and stdio buffers the child inherited, which would otherwise run or be
// written twice.
int in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(body());
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return status;
}

}  // namespace vorline::test
