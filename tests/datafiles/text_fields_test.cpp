// The field splitter's 32-byte scans against its byte-by-byte path, on random
// lines of every length around the loads, lying in memory before bytes that
// hold separators too.
#include <tavrel/datafiles/detail/text_fields.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::detail {
namespace {

TEST(FieldSplitting, WideScansGiveTheFieldsOfTheByteScan) {
  uint64_t state = 20261224;  // fixed seed
  auto next = [&](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  static const char kSeparators[] = {';', ',', ' ', '\t', '\0'};
  static const char kBytes[] = {'1', '.', '-', 'x', ';', ',', ' ', '\t', '\0', '\xC3', '\xA9'};
  for (char sep : kSeparators) {
    const FieldSplitter splitter(std::string(1, sep));
    for (int round = 0; round < 3000; ++round) {
      std::string line;
      const size_t length = round < 100 ? static_cast<size_t>(round) : next(round % 10 == 0 ? 200 : 70);
      for (size_t i = 0; i < length; ++i) line += next(4) == 0 ? sep : kBytes[next(sizeof kBytes)];
      // The line, then separators up to the padding a line of TextReader has.
      const std::string memory = line + std::string(TextReader::kPadding, sep);
      const std::string_view view(memory.data(), line.size());
      const char* readable = memory.data() + memory.size();
      std::vector<std::string_view> wide, bytewise;
      splitter.Split(view, wide, readable);
      splitter.Split(view, bytewise);
      ASSERT_EQ(wide, bytewise) << "line of " << length << " bytes";
      std::string_view a, b, c, d;
      const bool cutWide = splitter.SplitAtLast(view, a, b, readable);
      ASSERT_EQ(cutWide, splitter.SplitAtLast(view, c, d)) << "line of " << length << " bytes";
      if (cutWide) {
        ASSERT_EQ(a, c);
        ASSERT_EQ(b, d);
      }
    }
  }
}

}  // namespace
}  // namespace tavrel::detail
