// make_fuzz_seeds DIR: writes a seed corpus for every fuzz target into
// DIR/<target>/, from the same fixture writers that the tests use.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

void Seed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  tovtest::WriteFile((dir / name).string(), bytes);
}

std::string Boxes(uint8_t targetCount, uint8_t sourceCount, const std::vector<StextRect>& boxes) {
  std::string out;
  out.push_back(static_cast<char>(targetCount));
  out.push_back(static_cast<char>(sourceCount));
  for (const StextRect& r : boxes) out += Bytes(&r, sizeof r);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];

  // merge_from: one line of words, a selection touching it, two lines.
  const fs::path merge = root / "merge_from_fuzzer";
  Seed(merge, "one-line", Boxes(3, 1, {{10, 40, 100, 112}, {45, 80, 100, 112}, {85, 130, 101, 113}, {0, 50, 100, 112}}));
  Seed(merge, "two-lines", Boxes(2, 2, {{10, 200, 100, 112}, {10, 150, 114, 126}, {5, 60, 101, 111}, {100, 300, 115, 125}}));
  Seed(merge, "touching", Boxes(1, 1, {{0, 10, 0, 10}, {10, 20, 0, 10}}));

  std::printf("seeds written to %s\n", root.string().c_str());
  return 0;
}
