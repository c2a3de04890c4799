// Failure: what went wrong, as a value that crosses layers.
//
// A failure is one kind of the table of platform/failure_words.h, with the detail that its
// words name (a path, a format) and, for a failure that happened while doing something else
// (reading the list file), the kind of its cause. From these come its number, its words in
// either language (made only where they are shown: the window in Chinese, picresize-batch in
// the user's language) and its stable code.
// Numbers follow the runtime's numbering where one exists (9 is "index out of range"); the
// others are ours, listed here so that they stay unique. Words are UTF-8 and meant for
// people. Thread-safe: a plain value.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// One piece of a kept warning's note (what of the metadata was not kept), as a kind: for
// the kinds whose words take a reason (kMetadataUnread, kModificationTimeNotKept), the
// failure that was the reason, as its kind, detail and cause.
struct FailureNote {
  FailureKind kind = FailureKind::kNone;
  FailureKind reason = FailureKind::kNone;
  std::string reasonDetail;
  FailureKind reasonCause = FailureKind::kNone;

  FailureNote() = default;
  FailureNote(FailureKind k) : kind(k) {}  // NOLINT: a note that is its kind alone
  FailureNote(FailureKind k, FailureKind r, std::string d, FailureKind c)
      : kind(k), reason(r), reasonDetail(std::move(d)), reasonCause(c) {}

  bool operator==(const FailureNote&) const = default;
};

struct Failure {
  FailureKind kind = FailureKind::kNone;
  std::string detail;                    // the same in every language
  FailureKind cause = FailureKind::kNone;
  // The pieces of a kept warning's note, worded after its own words: empty mostly.
  std::vector<FailureNote> notes;
  int number = 0;
  // The errno behind it, when a system call was the cause; 0 otherwise.
  int systemError = 0;

  Failure() = default;
  explicit Failure(FailureKind k, std::string d = {}, FailureKind c = FailureKind::kNone)
      : kind(k), detail(std::move(d)), cause(c), number(WordsOf(k).number) {}

  std::string_view code() const { return WordsOf(kind).code; }
  bool none() const { return kind == FailureKind::kNone; }

  // The words in `language`, with `shownDetail` standing for the detail (a path quoted for
  // a terminal, say); the cause's words follow in brackets, the notes after "；" (or "; ").
  // A kMetadataNotKept warning's words are its notes.
  std::string Text(Language language) const { return TextWith(language, detail); }
  std::string TextWith(Language language, std::string_view shownDetail) const {
    const bool zh = language == Language::kChinese;
    if (kind == FailureKind::kMetadataNotKept) return FailureText(kind, language, NotesText(language));
    std::string text = FailureText(kind, language, shownDetail);
    if (cause != FailureKind::kNone) text.append(zh ? "（" : " (").append(FailureText(cause, language)).append(zh ? "）" : ")");
    if (!notes.empty()) text.append(zh ? "；" : "; ").append(NotesText(language));
    return text;
  }

  // The notes' words in `language`, "；" (or "; ") between them.
  std::string NotesText(Language language) const {
    std::string out;
    for (const FailureNote& note : notes) {
      if (!out.empty()) out.append(language == Language::kChinese ? "；" : "; ");
      const std::string reason =
          note.reason == FailureKind::kNone ? std::string() : Failure(note.reason, note.reasonDetail, note.reasonCause).Text(language);
      out.append(FailureText(note.kind, language, reason));
    }
    return out;
  }

  // Adds `more` to the notes of a kept warning; a none failure becomes kMetadataNotKept.
  void AddNotes(const std::vector<FailureNote>& more) {
    if (more.empty()) return;
    if (kind == FailureKind::kNone) *this = Failure(FailureKind::kMetadataNotKept);
    notes.insert(notes.end(), more.begin(), more.end());
  }
};

// A note of `kind` whose words take `reason`.
inline FailureNote NoteWithReason(FailureKind kind, const Failure& reason) {
  return FailureNote(kind, reason.kind, reason.detail, reason.cause);
}

}  // namespace picresize
