// Failure: what went wrong, as a value that crosses layers.
//
// A failure is one kind of the table of platform/failure_words.h, with the detail that its
// words name (a path, a format) and, for a failure that happened while doing something else
// (reading the list file), the kind of its cause. From these it carries its number and its
// description, the two things the error report of a save shows, and its stable code.
// Numbers follow the runtime's numbering where one exists (9 is "index out of range"); the
// others are ours, listed here so that they stay unique. Descriptions are UTF-8 and meant
// for people. Thread-safe: a plain value.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/failure_words.h"

namespace picresize {

namespace failure_number {
inline constexpr int kSubscriptOutOfRange = 9;   // "下标越界"
inline constexpr int kFileNotFound = 53;         // a path that names nothing
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathNotFound = 76;         // a folder that is not there
inline constexpr int kBadFileFormat = 321;       // a picture that cannot be decoded
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceIoError = 57;        // a read or write that failed (disk full, …)
inline constexpr int kInvalidArgument = 5;
inline constexpr int kDiskFull = 61;              // no space left for a write
inline constexpr int kBadFileName = 52;           // a name the system refuses (too long, …)
inline constexpr int kFileAlreadyExists = 58;     // a name that must be new is taken
inline constexpr int kTooManyFiles = 67;          // no file descriptor left
inline constexpr int kDeviceUnavailable = 68;     // the device behind a path is gone
inline constexpr int kPathFileAccessError = 75;   // a folder where a file belongs; a read-only file
inline constexpr int kUserInterrupt = 18;         // a load or save given up because a stop was asked
}  // namespace failure_number

struct Failure {
  FailureKind kind = FailureKind::kNone;
  std::string detail;                    // the same in every language
  FailureKind cause = FailureKind::kNone;
  // Further words of a kept warning, joined after "；" (what of the metadata was not kept,
  // worded where it was found, in Chinese): empty mostly.
  std::string note;
  int number = 0;
  std::string description;               // Text(Language::kChinese)
  // The errno behind it, when a system call was the cause; 0 otherwise.
  int systemError = 0;

  Failure() = default;
  explicit Failure(FailureKind k, std::string d = {}, FailureKind c = FailureKind::kNone)
      : kind(k), detail(std::move(d)), cause(c), number(WordsOf(k).number), description(Text(Language::kChinese)) {}

  std::string_view code() const { return WordsOf(kind).code; }
  bool none() const { return kind == FailureKind::kNone; }

  // The words in `language`, with `shownDetail` standing for the detail (a path quoted for
  // a terminal, say); the cause's words follow in brackets.
  std::string Text(Language language) const { return TextWith(language, detail); }
  std::string TextWith(Language language, std::string_view shownDetail) const {
    std::string text = kind == FailureKind::kMetadataNotKept && language != Language::kChinese
                           ? FailureText(kind, language, NoteIn(shownDetail, language))
                           : FailureText(kind, language, shownDetail);
    if (cause != FailureKind::kNone) {
      const bool zh = language == Language::kChinese;
      text.append(zh ? "（" : " (").append(FailureText(cause, language)).append(zh ? "）" : ")");
    }
    if (!note.empty()) text.append(language == Language::kChinese ? "；" : "; ").append(NoteIn(note, language));
    return text;
  }

  // A note (or a kMetadataNotKept detail): pieces of the table's Chinese words joined by
  // "；", each in `language`.
  static std::string NoteIn(std::string_view note, Language language) {
    if (language == Language::kChinese) return std::string(note);
    constexpr std::string_view kJoin = "；";
    std::string out;
    for (;;) {
      const std::size_t at = note.find(kJoin);
      out.append(MessageIn(note.substr(0, at), language));
      if (at == std::string_view::npos) return out;
      out.append("; ");
      note.remove_prefix(at + kJoin.size());
    }
  }

  // Adds `words` to the note of a kept warning; a none failure becomes kMetadataNotKept.
  void AddNote(const std::string& words) {
    if (words.empty()) return;
    if (kind == FailureKind::kNone) {
      *this = Failure(FailureKind::kMetadataNotKept, words);
      return;
    }
    if (!note.empty()) note += "；";
    note += words;
    description = Text(Language::kChinese);
  }
};

}  // namespace picresize
