// Names as bytes: the lossless argument text, JSON strings and records, base64.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/argument_text.h"
#include "cli/json_writer.h"
#include "cli/shell_quote.h"

namespace picresize::cli {
namespace {

// Valid and invalid UTF-8 side by side: what a Linux file name can hold.
const std::vector<std::string> kNames = {
    "",
    "plain.jpg",
    "照片 一.jpg",
    "emoji \xF0\x9F\x98\x80.jpg",
    "latin1 caf\xE9.jpg",           // a stray lead byte
    "\xFF\xFE",                      // never valid anywhere
    "cut \xE7\x85",                  // a sequence cut short at the end
    "overlong \xC0\xAF",             // "/" written in two bytes
    "surrogate \xED\xA0\x80",        // U+D800 in UTF-8 form
    "beyond \xF4\x90\x80\x80",       // above U+10FFFF
    "lone \x80 continuation",
    std::string("nul\0inside", 10),
};

TEST(ArgumentText, EveryNameComesBackByteForByte) {
  for (const std::string& name : kNames) {
    // RawArgument must undo ArgumentText even for bytes that are not UTF-8. The comparison covers
    // the whole length, so the name with a NUL inside must keep all its 10 bytes.
    EXPECT_EQ(RawArgument(ArgumentText(name)), name) << testing::PrintToString(name);
  }
}

TEST(ArgumentText, ValidUtf8ReadsAsItsCharacters) {
  EXPECT_EQ(ArgumentText("照片 一.jpg"), QStringLiteral("照片 一.jpg"));
  // This character lies above U+FFFF, so the QString holds it as two UTF-16 units.
  EXPECT_EQ(ArgumentText("emoji \xF0\x9F\x98\x80"), QStringLiteral("emoji \U0001F600"));
}

TEST(ArgumentText, Utf8ValidityFollowsTheStrictRules) {
  // The rows sit on the edges of the rules: F4 8F BF BF is U+10FFFF, the last code point, and F4
  // 90 80 80 is one past it. C0 AF and E0 80 AF are overlong forms of "/", ED A0 80 is a
  // surrogate, and F8 would open a five-byte form.
  const struct {
    std::string bytes;
    bool valid;
  } rows[] = {
      {"abc", true},          {"照片", true},           {"\xF0\x9F\x98\x80", true}, {"\xF4\x8F\xBF\xBF", true},
      {"\xE9", false},        {"\xC0\xAF", false},      {"\xE0\x80\xAF", false},    {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\xE7\x85", false}, {"\x80", false},            {"\xF8\x88\x80\x80\x80", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsValidUtf8(row.bytes), row.valid) << testing::PrintToString(row.bytes);
}

TEST(JsonString, EscapesWhatJsonRequires) {
  const struct {
    std::string bytes;
    std::string json;
  } rows[] = {
      {"a.jpg", "\"a.jpg\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\pics", "\"C:\\\\pics\""},
      {"new\nline\ttab\rcr", "\"new\\nline\\ttab\\rcr\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"照片/猫.jpg", "\"照片/猫.jpg\""},
      {"caf\xE9", "\"caf\xEF\xBF\xBD\""},
      {"\xFF\xFE", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& row : rows) EXPECT_EQ(JsonString(row.bytes), row.json) << testing::PrintToString(row.bytes);
}

TEST(Base64, MatchesTheStandardVectors) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : rows) EXPECT_EQ(Base64(std::string(bytes)), text);
  // The bits of FF FE 00 regroup in sixes as 63, 63, 56, 0, which are "/", "/", "4", "A". This
  // pins the alphabet that uses "/", and shows that a zero byte at the end still counts.
  EXPECT_EQ(Base64(std::string("\xFF\xFE\x00", 3)), "//4A");
}

// Checks that a record is one newline-ended line of JSON and returns its object. The checks are
// EXPECT ones because ASSERT cannot be used in a function that returns a value. Text that does not
// parse gives an empty object, so the callers' field checks then fail as well.
QJsonObject ParsedLine(const std::string& line) {
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // The first newline must also be the last byte, so a newline in a name or message has to be
  // escaped.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one object a line";
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return doc.object();
}

TEST(EntryJson, EveryNameIsValidJsonAndRecoverableExactly) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string source = "/pics/" + name + ".jpg";
    const std::string output = "/out/" + name + ".png";
    const QJsonObject o = ParsedLine(EntryJson({7, source, output, false, "无法写入：" + name, false, 0, 0, false, "io-error"}));
    EXPECT_EQ(o.value("index").toInt(-1), 7);
    // The fallback is the opposite of what is expected, so a missing field fails instead of
    // passing as false.
    EXPECT_FALSE(o.value("ok").toBool(true));
    const struct {
      const char* field;
      std::string bytes;
    } fields[] = {{"source", source}, {"output", output}, {"reason", "无法写入：" + name}};
    for (const auto& f : fields) {
      const QString base64Field = QString::fromLatin1(f.field) + QStringLiteral("_base64");
      // Valid text stands in its field alone. Otherwise the field shows U+FFFD for the bad bytes
      // and a second one, such as "source_base64", carries the exact bytes; a reader can therefore
      // take the presence of that second field as the sign to decode it.
      if (IsValidUtf8(f.bytes)) {
        EXPECT_EQ(o.value(f.field).toString().toStdString(), f.bytes) << f.field;
        EXPECT_FALSE(o.contains(base64Field)) << f.field;
      } else {
        ASSERT_TRUE(o.contains(base64Field)) << f.field;
        EXPECT_EQ(QByteArray::fromBase64(o.value(base64Field).toString().toLatin1()).toStdString(), f.bytes);
        EXPECT_TRUE(o.value(f.field).toString().contains(QChar(0xFFFD))) << f.field;
      }
    }
  }
}

// Only an entry that a stop gave up says so; a failed one does not.
TEST(EntryJson, AStoppedEntrySaysSoAndAFailedOneDoesNot) {
  const QJsonObject stopped = ParsedLine(EntryJson({2, "/pics/a.jpg", std::nullopt, false, "已中止，未保存", true, 0, 0, false, "stopped"}));
  EXPECT_FALSE(stopped.value("ok").toBool(true));
  EXPECT_TRUE(stopped.value("stopped").toBool());
  // isNull is false for a key that is absent, so "output" must be there and hold null.
  EXPECT_TRUE(stopped.value("output").isNull());
  EXPECT_EQ(stopped.value("code").toString(), QStringLiteral("stopped"));
  const QJsonObject failed = ParsedLine(EntryJson({2, "/pics/a.jpg", std::nullopt, false, "broken", false, 0, 0, false, "corrupt"}));
  // The key is left out, not written as false, when the entry was not stopped.
  EXPECT_FALSE(failed.contains("stopped"));
  const QJsonObject done = ParsedLine(EntryJson({2, "/pics/a.jpg", "/out/a.jpg", true, "", false, 30, 40, false, {}}));
  EXPECT_FALSE(done.contains("stopped"));
  EXPECT_EQ(done.value("output").toString(), QStringLiteral("/out/a.jpg"));
  EXPECT_TRUE(done.value("code").isNull());
}

TEST(SummaryJson, CarriesTheCounts) {
  // The five counts all differ, so two fields swapped in the writer would show up here.
  const QJsonObject o = ParsedLine(SummaryJson({10, 4, 3, 1, true, 2}));
  EXPECT_EQ(o.value("given_up").toInt(-1), 2);
  EXPECT_TRUE(o.value("summary").toBool());
  EXPECT_EQ(o.value("listed").toInt(), 10);
  EXPECT_EQ(o.value("handled").toInt(), 4);
  EXPECT_EQ(o.value("done").toInt(), 3);
  EXPECT_EQ(o.value("failed").toInt(), 1);
  EXPECT_TRUE(o.value("stopped").toBool());
  // Unlike an entry, the summary writes "stopped" even when it is false: a missing key would fall
  // back to true and fail.
  EXPECT_FALSE(ParsedLine(SummaryJson({1, 1, 1, 0, false})).value("stopped").toBool(true));
}

// The text report's names: as they are unless they would break its line or reach the
// terminal as control bytes; then bash's $'...' form, which pastes back as the name.
TEST(ShellQuoted, QuotesOnlyNamesThatWouldBreakTheLine) {
  // Spaces, brackets, a lone quote or a backslash do not call for quoting, but once a name is
  // quoted its quotes and backslashes are escaped too. A name that itself begins with $' is
  // quoted, or it could be taken for the quoted form. Other control bytes are written as three
  // octal digits, the most bash reads, so a digit that follows is not drawn in: 1B is \033. U+009B
  // is a control character of two bytes, and both are escaped, while Chinese text stays readable.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain.jpg", "plain.jpg"},
      {"照片 一 (2).jpg", "照片 一 (2).jpg"},
      {"it's a \\ name", "it's a \\ name"},
      {"two\nlines.jpg", "$'two\\nlines.jpg'"},
      {"tab\there\rcr", "$'tab\\there\\rcr'"},
      {"esc\x1b[31mred", "$'esc\\033[31mred'"},
      {"del\x7f", "$'del\\177'"},
      {"c1 \xC2\x9B csi", "$'c1 \\302\\233 csi'"},
      {"latin1 caf\xE9\n", "$'latin1 caf\\351\\n'"},
      {"quote ' and \\ \n", "$'quote \\' and \\\\ \\n'"},
      {"照片\n一", "$'照片\\n一'"},
      {"$'looks quoted'", "$'$\\'looks quoted\\''"},
      {std::string("nul\0x", 5), "$'nul\\000x'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuoted(c.name), c.shown) << testing::PrintToString(c.name);
}

TEST(RefusalJson, IsOneObjectWithItsCodeAndMessage) {
  // ParsedLine holds a refusal to the same rule as the other records: one line, ended by a
  // newline.
  const QJsonObject o = ParsedLine(RefusalJson("bad-width", "请输入处理后图片宽度！"));
  EXPECT_TRUE(o.value("refused").toBool());
  EXPECT_EQ(o.value("code").toString(), QStringLiteral("bad-width"));
  EXPECT_EQ(o.value("message").toString(), QStringLiteral("请输入处理后图片宽度！"));
}

}  // namespace
}  // namespace picresize::cli
