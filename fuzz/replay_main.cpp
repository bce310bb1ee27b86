// Without libFuzzer a fuzz target is a plain program that replays files through its
// LLVMFuzzerTestOneInput: each argument is a file or a folder of files. Arguments that start
// with '-' are libFuzzer's options and are passed over, so one command line (say
// `fuzz_keys -runs=0 fuzz/corpus/keys`) replays a corpus under either build.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int runs = 0;
  auto replay = [&](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
      return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++runs;
    return true;
  };
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      continue;
    }
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto& entry : fs::directory_iterator(argv[i], ec)) {
        if (entry.is_regular_file()) {
          ok = replay(entry.path()) && ok;
        }
      }
      if (ec) {
        std::fprintf(stderr, "%s: cannot list %s: %s\n", argv[0], argv[i], ec.message().c_str());
        ok = false;
      }
    } else {
      ok = replay(argv[i]) && ok;
    }
  }
  std::printf("%s: %d inputs replayed\n", argv[0], runs);
  return ok ? 0 : 1;
}
