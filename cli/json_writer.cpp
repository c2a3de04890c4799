/*
 * Builds each JSON line by plain string appending, without a JSON library. The record functions
 * write fixed keys and numbers directly and pass free text through AppendText, which relies on
 * JsonString for escaping and on Base64 for bytes that are not valid UTF-8. Each record ends in a
 * newline, and since JsonString escapes newlines inside values, one record is exactly one line. No
 * state is kept between calls.
 */
#include "cli/json_writer.h"

#include <array>
#include <cstdio>

#include "cli/argument_text.h"

namespace picresize::cli {
namespace {

// `"name":"text"`, and `,"name_base64":"…"` when the text is not valid UTF-8.
void AppendText(std::string& out, std::string_view name, std::string_view bytes) {
  // No comma is written before or after the field; the caller places them, which keeps the
  // optional second field from upsetting the object.
  out += JsonString(name);
  out += ':';
  out += JsonString(bytes);
  if (!IsValidUtf8(bytes)) {
    out += ',';
    out += JsonString(std::string(name) + "_base64");
    out += ':';
    out += JsonString(Base64(bytes));
  }
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    // Length of the valid sequence at the front, 0 when there is none. Each pass removes at least
    // one byte, so the loop ends on any input.
    const std::size_t n = Utf8SequenceLength(bytes);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Only one byte is dropped, so reading resumes at the next: "a", 0xFF, "b" gives "a",
      // U+FFFD, "b".
      bytes.remove_prefix(1);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(bytes.front());
    // Multi-byte characters are copied as they stand, since JSON needs no escape for them; the
    // branches below see single-byte characters only.
    if (n > 1) {
      out.append(bytes.data(), n);
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\u%04x", c);
      out += hex.data();
    } else {
      out += static_cast<char>(c);
    }
    bytes.remove_prefix(n);
  }
  out += '"';
  return out;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three, four digits each: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The step through unsigned char matters: a plain char may be signed, and a byte of 0x80 or more
  // would then spread ones over its neighbours in the OR below.
  const auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes are left over. One gives two digits and "==", two give three digits and "=":
  // "a" (0x61) gives the digits 24 and 16, so "YQ==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const unsigned v = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string EntryJson(const EntryRecord& entry) {
  std::string out = "{\"index\":" + std::to_string(entry.index) + ",";
  AppendText(out, "source", entry.source);
  out += ',';
  if (entry.output) {
    AppendText(out, "output", *entry.output);
  } else {
    out += "\"output\":null";
  }
  // Both sides or neither: a size with one side at zero is written as two nulls.
  if (entry.width > 0 && entry.height > 0) {
    out += ",\"width\":" + std::to_string(entry.width) + ",\"height\":" + std::to_string(entry.height);
  } else {
    out += ",\"width\":null,\"height\":null";
  }
  // "skipped" is looked at only for an entry that is ok, "stopped" only for one that is not, so
  // the two never appear together.
  out += entry.ok        ? entry.skipped ? ",\"ok\":true,\"skipped\":true," : ",\"ok\":true,"
         : entry.stopped ? ",\"ok\":false,\"stopped\":true,"
                         : ",\"ok\":false,";
  AppendText(out, "reason", entry.reason);
  out += ",\"code\":";
  out += entry.code.empty() ? std::string("null") : JsonString(entry.code);
  // A quality of 0 is still written; a negative one leaves out both fields rather than giving
  // null.
  if (entry.quality >= 0) {
    out += ",\"quality\":" + std::to_string(entry.quality) + ",\"encodes\":" + std::to_string(entry.encodes);
  }
  out += "}\n";
  return out;
}

// The code goes through AppendText like the other fields, so an empty one is written as an empty
// string, not as null as in EntryJson.
std::string FolderJson(const FolderRecord& folder) {
  std::string out = "{";
  AppendText(out, "folder", folder.folder);
  out += ",\"ok\":false,";
  AppendText(out, "reason", folder.reason);
  out += ',';
  AppendText(out, "code", folder.code);
  out += "}\n";
  return out;
}

// Holds numbers and booleans alone, so nothing needs escaping. The counts are written as given;
// that they agree with each other is up to the caller.
std::string SummaryJson(const SummaryRecord& summary) {
  return "{\"summary\":true,\"listed\":" + std::to_string(summary.listed) +
         ",\"handled\":" + std::to_string(summary.handled) + ",\"done\":" + std::to_string(summary.done) +
         ",\"failed\":" + std::to_string(summary.failed) + ",\"skipped\":" + std::to_string(summary.skipped) +
         ",\"stopped\":" + (summary.stopped ? "true" : "false") + ",\"given_up\":" + std::to_string(summary.givenUp) +
         ",\"unreadable_folders\":" + std::to_string(summary.unreadableFolders) + "}\n";
}

std::string WorkersJson(unsigned workers, unsigned asked, std::string_view code, std::string_view message) {
  std::string out = "{\"workers\":" + std::to_string(workers) + ",\"asked\":" + std::to_string(asked) +
                    ",\"code\":" + JsonString(code) + ",";
  AppendText(out, "message", message);
  out += "}\n";
  return out;
}

// The code is written as a plain string; only the message can gain a "_base64" companion.
std::string RefusalJson(std::string_view code, std::string_view message) {
  std::string out = "{\"refused\":true,\"code\":" + JsonString(code) + ",";
  AppendText(out, "message", message);
  out += "}\n";
  return out;
}

std::string PlannedJson(const PlannedRecord& entry) {
  std::string out = "{\"index\":" + std::to_string(entry.index) + ",";
  AppendText(out, "source", entry.source);
  out += ',';
  AppendText(out, "output", entry.output);
  out += ",\"action\":" + JsonString(entry.action);
  // Success is read from the code, not the action: a refusal passed without a code would be
  // written as ok.
  out += entry.code.empty() ? ",\"ok\":true," : ",\"ok\":false,";
  AppendText(out, "reason", entry.reason);
  out += ",\"code\":";
  out += entry.code.empty() ? std::string("null") : JsonString(entry.code);
  out += "}\n";
  return out;
}

// The "dry_run" key lets a reader tell this from the summary of a real run, which also has
// "summary": true.
std::string PlanSummaryJson(const PlanSummaryRecord& summary) {
  return "{\"summary\":true,\"dry_run\":true,\"listed\":" + std::to_string(summary.listed) +
         ",\"write\":" + std::to_string(summary.write) + ",\"replace\":" + std::to_string(summary.replace) +
         ",\"skip\":" + std::to_string(summary.skip) + ",\"refuse\":" + std::to_string(summary.refuse) + "}\n";
}

}  // namespace picresize::cli
