// The one table of every failure's words: each kind of failure with its number, its stable
// code, its Chinese text and its English text.
//
// A failure is made from its kind and, where it names something (a path, a format), a
// detail that is the same in every language. A text with "{}" takes the detail there;
// another text is followed by "：" (": " in English) and the detail when there is one.
// Several kinds may share a number (the runtime's numbering, which the window's error
// report shows) and a code (what programs read: a short fixed list, documented in
// man/picresize-batch.1, that never changes with the language). The window and the command
// line show the Chinese text; the English one is for the messages that follow the locale.
// Kinds with number 0 have no runtime number: the settings check's refusals, shown in a
// message box without one, and the notes of a kept warning. Constants and pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace picresize {

enum class FailureKind : std::uint8_t {
  kNone,  // no failure: a done entry without a warning

  // A system call on a path, by its errno (platform/errno_failure.h).
  kFileNotFound,
  kPathNotFound,
  kTooManyLinks,
  kNameTooLong,
  kPermissionDenied,
  kReadOnlyFileSystem,
  kFileBusy,
  kIsAFolder,
  kFileExists,
  kDiskFull,
  kFileTooBig,
  kSystemOutOfMemory,
  kTooManyOpenFiles,
  kDeviceUnavailable,
  kDeviceIoError,
  kOtherSystemError,

  // Reading a picture.
  kEmptyFile,
  kNotAPicture,
  kPictureIsFolder,
  kNotRegularFile,
  kNamedPipe,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
  kDanglingLink,
  kFileOver1GiB,
  kOverPixelLimit,
  kPictureOutOfMemory,
  kCannotReadData,
  kEndsEarly,         // detail: the format, "JPEG"
  kJpegSegmentEndsEarly,
  kJpegBadEntropyData,
  kJpegBadData,
  kJpegNoPicture,
  kNoImageIn,  // detail: the format
  kJpegBadSize,
  kJpegUnsupported,
  kJpegUnsupportedColourSpace,
  kJpegTooManyScans,
  kJpegDecoderFault,
  kBadData,           // detail: the format
  kUnsupportedFormat, // detail: the format
  kLibraryMissing,    // detail: the library's file name
  kBadTargetSize,

  // Writing a picture.
  kReadOnlyOutput,
  kSubscriptOutOfRange,
  kEmptyPicture,
  kOverJpegSizeLimit,
  kOverGifSizeLimit,
  kOverBmpSizeLimit,
  kTiffCompressionUnsupported,  // detail: the compression value
  kTiffDepthUnsupported,        // detail: the colour depth
  kPaletteFailed,
  kEncodeFailed,                // detail: the format
  kEncodeOutOfMemory,
  kDoesNotFit,                  // detail: the --max-bytes limit in bytes

  // A load or save given up because a stop was asked.
  kStoppedReading,
  kStoppedSaving,
  kStoppedWaiting,
  kStoppedUnsaved,  // given up by a stop, committed ahead of a later entry that ended

  // The batch and the programs around it.
  kOutOfMemory,
  kNoWorkerThread,
  kSignalSetup,
  kTemporaryFolder,
  kInternal,
  kMetadataNotKept,  // a done entry's warning: detail, what was not kept (in Chinese)
  kExifUnreadable,   // detail: where the EXIF block breaks its own structure
  // The pieces of a kept warning's note (Failure::note), "；" between them.
  kMetadataUnread,         // detail: the reason the source's metadata could not be read
  kExifNotKept,
  kXmpTooLarge,
  kExtendedXmpNotKept,
  kJpegOnlyMetadataNotKept,  // IPTC and extended XMP in a WebP or AVIF output
  kMakerNoteNotKept,         // in a TIFF output, where its offsets would no longer hold
  kXmpNotKept,
  kIptcNotKept,
  kModificationTimeNotKept,  // detail: the reason

  // picresize-batch's record of the outputs it wrote (job/output_record.h).
  kNotWrittenByUs,    // detail: the output's path, a file left as it was
  kRecordNotWritten,  // detail: the record's path; cause: the system's reason
  kRecordUnusable,    // a refusal; detail: the record's path; cause: the reason

  // The settings check and the refusals before a batch (number 0).
  kSelectSourceFolder,
  kSelectDestFolder,
  kEnterWidth,
  kEnterHeight,
  kTooManyPixels,
  kNoPictures,
  kCannotOpenFolder,
  kCannotWriteFolder,
  kCannotReadFolder,  // a sub folder left out of the walk: detail, its reason with its path
  kDestinationHoldsPictures,
  kListEmpty,
  kListUnreadable,
  kListStdinUnreadable,
  kUsage,
};

enum class Language : std::uint8_t { kChinese, kEnglish };

struct FailureWords {
  FailureKind kind;
  int number;
  std::string_view code;
  std::string_view chinese;
  std::string_view english;
};

const FailureWords& WordsOf(FailureKind kind);

// The kind's text in `language` with `detail` put in (see above).
std::string FailureText(FailureKind kind, Language language, std::string_view detail = {});

// Every code of the table once, in table order: the list the man page documents.
std::string AllCodes(std::string_view separator);

}  // namespace picresize
