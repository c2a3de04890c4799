#include "job/numeric_reading.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace picresize::job {
namespace {

struct ReadingCase {
  const char* text;  // UTF-8
  std::optional<double> expected;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ReadNumberTable : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadNumberTable, ReadsTheLeadingNumber) {
  const ReadingCase& c = GetParam();
  const std::optional<double> got = ReadNumber(QString::fromUtf8(c.text));
  ASSERT_EQ(got.has_value(), c.expected.has_value());
  if (got) {
    EXPECT_EQ(*got, *c.expected);
  }
}

const std::vector<ReadingCase> kCases = {
    // Plain numbers, and blanks, tabs and line feeds removed from the whole text.
    {"300", 300},
    {"3 0 0", 300},
    {" \t3\n0 0\t", 300},
    {"1 e 3", 1000},
    {"3\r00", 3},  // a carriage return is not removed: it stops the reading
    {"300px", 300},
    {"-5", -5},
    {"+7", 7},
    {"00012", 12},
    // No number at all reads as 0.
    {"", 0},
    {"abc", 0},
    {"px300", 0},
    {"-", 0},
    {"--5", 0},
    {"+-5", 0},
    {".", 0},
    {"E5", 0},
    {"１２", 0},  // full-width digits are no digits
    {"12３", 12},
    // One period only, and it is the decimal point; a comma is not.
    {"0.5", 0.5},
    {"1.5", 1.5},
    {"2.5", 2.5},
    {".5", 0.5},
    {"5.", 5},
    {"1.5.3", 1.5},
    {"1,5", 1},
    // Exponents; an E that no digit follows ends the number before it.
    {"1e3", 1000},
    {"1E+3", 1000},
    {"2.5e-1", 0.25},
    {"3e9", 3e9},
    {"1e", 1},
    {"1e+", 1},
    {"1ex", 1},
    {"1e-400", 0},
    {"0e99999", 0},
    {"1e-99999999999999999999", 0},
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    // Beyond the double range: the only failure.
    {"1e400", std::nullopt},
    {"-1e400", std::nullopt},
    {"1e99999999999999999999", std::nullopt},
    {"0.0001e400", std::nullopt},
    {"0.0001e311", 1e307},
    // Hexadecimal and octal: the plain magnitude of the digits.
    {"&H12C", 300},
    {"&h12c", 300},
    {"& H 1 2 C", 300},
    {"&H12Cpx", 300},
    {"&O454", 300},
    {"&o17", 15},
    {"&O8", 0},
    {"&O178", 15},
    {"&H", 0},
    {"&HG", 0},
    {"&X1", 0},
    {"&", 0},
    {"-&H10", 0},
    {"&HFFFFFFFF", 4294967295.0},
    {"&HFFFFFFFFFFFFFFFF", 18446744073709551616.0},
    {"&O2000000000000000000000", 18446744073709551616.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadNumberTable, ::testing::ValuesIn(kCases));

TEST(ReadNumber, HexadecimalBeyondTheDoubleRangeFails) {
  EXPECT_FALSE(ReadNumber(QStringLiteral("&H") + QString(300, QLatin1Char('F'))).has_value());
  // 256 hexadecimal digits are 1024 bits: the largest double still fits below that.
  EXPECT_EQ(ReadNumber(QStringLiteral("&H") + QString(255, QLatin1Char('F'))),
            std::ldexp(1.0, 1020));
}

TEST(ReadNumber, TheUsersLocaleDoesNotChangeThePeriod) {
  // A locale whose decimal separator is a comma, compiled into a scratch folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("picresize-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef needs the Debian package locales";
  ::setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  EXPECT_EQ(ReadNumber(QStringLiteral("1.5")), 1.5);
  EXPECT_EQ(ReadNumber(QStringLiteral("1,5")), 1.0);
  EXPECT_EQ(ReadNumber(QStringLiteral("2.5e1")), 25.0);

  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
}

// The command line takes a size only when the reading takes all of it, blanks at the ends
// aside; what the reading would skip or stop at is the user's mistake, not a smaller number.
TEST(IsWholeNumber, TellsATextThatIsOneNumberFromOneThatOnlyBeginsWithIt) {
  const struct {
    const char* text;  // UTF-8
    bool whole;
  } cases[] = {
      {"300", true},       {" 300 ", true},    {"\t300\n", true},   {"+300", true},     {"-5", true},
      {"0.5", true},       {"5.", true},       {".5", true},        {"1e3", true},      {"1.5E-2", true},
      {"&H12C", true},     {"&h12c", true},    {"&O777", true},     {"&H", true},       {"", true},
      {"   ", true},       {"1,000", false},   {"1_000", false},    {"1,5", false},     {"50px", false},
      {"1 000", false},    {"3 0 0", false},   {"abc", false},      {"0x10", false},    {"1e", false},
      {"1e+", false},      {"1.2.3", false},   {"&H1G", false},     {"&O8", false},     {"&X1", false},
      {"+-1", false},      {"\xEF\xBC\x94\xEF\xBC\x90\xEF\xBC\x90", false},  // full-width digits
      {"300\r", false},    {"30\xC2\xA0" "0", false},                            // CR, no-break space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWholeNumber(QString::fromUtf8(c.text)), c.whole) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace picresize::job
