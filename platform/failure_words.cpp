/*
 * Turns a failure kind into its number, its stable code and its words in Chinese or English, all
 * from one constant table. A kind's numeric value is its row index, so WordsOf needs no search,
 * and two compile-time checks keep rows and enumeration in step. FailureText takes a row from
 * WordsOf, picks the language and lets Fill work the detail in; Failure (platform/failure.h)
 * builds its longer texts from such pieces. AllCodes walks the same table to list the codes.
 * Nothing here changes after compilation, so calls need no order and no lock.
 */
#include "platform/failure_words.h"

#include <array>
#include <cstddef>

namespace picresize {
namespace {

using K = FailureKind;

// Numbers follow the runtime's where one exists (platform/failure.h). The Chinese texts are
// the ones the window has always shown; the codes are a promise to scripts: never rename one.
constexpr std::array kTable = {
    FailureWords{K::kNone, 0, "", "", ""},

    FailureWords{K::kFileNotFound, 53, "not-found", "文件未找到", "file not found"},
    FailureWords{K::kPathNotFound, 76, "not-found", "路径未找到", "path not found"},
    FailureWords{K::kTooManyLinks, 76, "link-loop", "链接层数太多", "too many levels of links"},
    FailureWords{K::kNameTooLong, 52, "name-too-long", "文件名太长", "file name too long"},
    FailureWords{K::kPermissionDenied, 70, "permission", "没有权限", "permission denied"},
    FailureWords{K::kReadOnlyFileSystem, 70, "read-only", "文件系统是只读的", "read-only file system"},
    FailureWords{K::kFileBusy, 70, "busy", "文件正被使用", "file in use"},
    FailureWords{K::kIsAFolder, 75, "not-a-file", "是一个文件夹", "is a folder"},
    FailureWords{K::kFileExists, 58, "exists", "文件已存在", "file exists"},
    FailureWords{K::kDiskFull, 61, "disk-full", "磁盘已满", "disk full"},
    FailureWords{K::kFileTooBig, 61, "too-large", "文件太大", "file too large"},
    FailureWords{K::kSystemOutOfMemory, 7, "out-of-memory", "内存不足", "out of memory"},
    FailureWords{K::kTooManyOpenFiles, 67, "too-many-files", "打开的文件太多", "too many open files"},
    FailureWords{K::kDeviceUnavailable, 68, "unavailable", "设备不可用", "device unavailable"},
    FailureWords{K::kDeviceIoError, 57, "io-error", "设备 I/O 错误", "device I/O error"},
    FailureWords{K::kOtherSystemError, 57, "io-error", "设备 I/O 错误", "device I/O error"},

    FailureWords{K::kEmptyFile, 321, "empty", "无效的文件格式：文件是空的", "invalid file format: the file is empty"},
    FailureWords{K::kNotAPicture, 321, "not-a-picture", "无效的文件格式：不是可识别的图片",
                 "invalid file format: not a picture we can read"},
    FailureWords{K::kPictureIsFolder, 321, "not-a-file", "无效的文件格式：是一个文件夹",
                 "invalid file format: a folder"},
    FailureWords{K::kNotRegularFile, 321, "not-a-file", "无效的文件格式：不是普通文件",
                 "invalid file format: not a regular file"},
    FailureWords{K::kNamedPipe, 321, "not-a-file", "无效的文件格式：不是普通文件（命名管道）",
                 "invalid file format: not a regular file (a named pipe)"},
    FailureWords{K::kSocket, 321, "not-a-file", "无效的文件格式：不是普通文件（套接字）",
                 "invalid file format: not a regular file (a socket)"},
    FailureWords{K::kCharacterDevice, 321, "not-a-file", "无效的文件格式：不是普通文件（字符设备）",
                 "invalid file format: not a regular file (a character device)"},
    FailureWords{K::kBlockDevice, 321, "not-a-file", "无效的文件格式：不是普通文件（块设备）",
                 "invalid file format: not a regular file (a block device)"},
    FailureWords{K::kDanglingLink, 53, "not-found", "链接的目标不存在", "the link's target does not exist"},
    FailureWords{K::kFileOver1GiB, 7, "too-large", "图片太大：文件超过 1 GiB", "picture too large: the file exceeds 1 GiB"},
    FailureWords{K::kOverPixelLimit, 7, "too-large", "图片太大：图片超过像素上限",
                 "picture too large: beyond the pixel limit"},
    FailureWords{K::kPictureOutOfMemory, 7, "out-of-memory", "图片太大：内存不足",
                 "picture too large: out of memory"},
    FailureWords{K::kCannotReadData, 321, "io-error", "无效的文件格式：无法读取数据",
                 "invalid file format: the data cannot be read"},
    FailureWords{K::kEndsEarly, 321, "truncated", "图片数据不完整：{} 文件提前结束",
                 "picture data incomplete: the {} file ends early"},
    FailureWords{K::kJpegSegmentEndsEarly, 321, "truncated", "图片数据不完整：JPEG 数据段提前结束",
                 "picture data incomplete: a JPEG data segment ends early"},
    FailureWords{K::kJpegBadEntropyData, 321, "corrupt", "图片数据已损坏：JPEG 编码数据有误",
                 "picture data corrupt: bad JPEG coded data"},
    FailureWords{K::kJpegBadData, 321, "corrupt", "图片数据已损坏：JPEG 数据有误", "picture data corrupt: bad JPEG data"},
    FailureWords{K::kJpegNoPicture, 321, "corrupt", "无效的文件格式：JPEG 文件中没有图片",
                 "invalid file format: no picture in the JPEG file"},
    FailureWords{K::kNoImageIn, 321, "corrupt", "无效的文件格式：{} 文件中没有图像",
                 "invalid file format: no picture in the {} file"},
    FailureWords{K::kJpegBadSize, 321, "corrupt", "无效的文件格式：JPEG 图片尺寸无效",
                 "invalid file format: bad JPEG picture size"},
    FailureWords{K::kJpegUnsupported, 321, "unsupported", "无效的文件格式：不支持的 JPEG 编码方式",
                 "invalid file format: unsupported JPEG coding"},
    FailureWords{K::kJpegUnsupportedColourSpace, 321, "unsupported", "无效的文件格式：不支持的 JPEG 颜色空间",
                 "invalid file format: unsupported JPEG colour space"},
    FailureWords{K::kJpegTooManyScans, 321, "too-large", "图片太大：JPEG 渐进扫描过多",
                 "picture too large: too many progressive JPEG scans"},
    FailureWords{K::kJpegDecoderFault, 321, "corrupt", "图片数据已损坏：JPEG 解码失败",
                 "picture data corrupt: JPEG decoding failed"},
    FailureWords{K::kBadData, 321, "corrupt", "图片数据已损坏：{} 数据有误", "picture data corrupt: bad {} data"},
    FailureWords{K::kUnsupportedFormat, 321, "unsupported", "无效的文件格式：不支持的 {} 图片",
                 "invalid file format: unsupported {} picture"},
    FailureWords{K::kLibraryMissing, 48, "library-missing", "无法加载程序库 {}，请重新安装本程序",
                 "the library {} cannot be loaded: reinstall the program"},
    FailureWords{K::kBadTargetSize, 5, "invalid-size", "无效的目标尺寸", "invalid target size"},

    FailureWords{K::kReadOnlyOutput, 75, "read-only", "输出文件是只读的", "the output file is read-only"},
    FailureWords{K::kSubscriptOutOfRange, 9, "bad-save-type", "下标越界", "subscript out of range"},
    FailureWords{K::kEmptyPicture, 5, "encode-failed", "无法保存图片：图片是空的或不完整",
                 "cannot save the picture: it is empty or incomplete"},
    FailureWords{K::kOverJpegSizeLimit, 5, "too-large", "无法保存图片：图片超过 JPEG 的尺寸上限",
                 "cannot save the picture: beyond JPEG's size limit"},
    FailureWords{K::kOverGifSizeLimit, 5, "too-large", "无法保存图片：图片超过 GIF 的尺寸上限",
                 "cannot save the picture: beyond GIF's size limit"},
    FailureWords{K::kOverBmpSizeLimit, 5, "too-large", "无法保存图片：图片超过位图的大小上限",
                 "cannot save the picture: beyond the bitmap's size limit"},
    FailureWords{K::kTiffCompressionUnsupported, 5, "encode-failed", "无法保存图片：TIFF 不支持的压缩方式 {}",
                 "cannot save the picture: TIFF compression {} is not supported"},
    FailureWords{K::kTiffDepthUnsupported, 5, "encode-failed", "无法保存图片：TIFF 不支持的颜色深度 {}",
                 "cannot save the picture: TIFF colour depth {} is not supported"},
    FailureWords{K::kPaletteFailed, 5, "encode-failed", "无法保存图片：无法生成调色板",
                 "cannot save the picture: no palette could be made"},
    FailureWords{K::kEncodeFailed, 5, "encode-failed", "无法保存图片：{} 编码失败",
                 "cannot save the picture: {} encoding failed"},
    FailureWords{K::kEncodeOutOfMemory, 7, "out-of-memory", "内存不足", "out of memory"},
    FailureWords{K::kDoesNotFit, 5, "does-not-fit", "无法保存图片：最低质量下仍大于 {} 字节",
                 "cannot save the picture: larger than {} bytes even at the lowest quality"},

    FailureWords{K::kStoppedReading, 18, "stopped", "已中断：图片未读完", "interrupted: the picture was not read"},
    FailureWords{K::kStoppedSaving, 18, "stopped", "已中断：图片未保存", "interrupted: the picture was not saved"},
    FailureWords{K::kStoppedWaiting, 18, "stopped", "已中断：图片未开始读取",
                 "interrupted: the picture was not begun"},
    FailureWords{K::kStoppedUnsaved, 18, "stopped", "已中止，未保存", "stopped, not saved"},

    FailureWords{K::kOutOfMemory, 7, "out-of-memory", "内存不足", "out of memory"},
    FailureWords{K::kNoWorkerThread, 7, "out-of-memory", "无法启动处理线程", "no worker thread could be started"},
    FailureWords{K::kSignalSetup, 5, "internal", "无法设置信号处理", "signal handling could not be set up"},
    FailureWords{K::kTemporaryFolder, 70, "internal", "无法创建临时文件夹", "cannot make a temporary folder"},
    FailureWords{K::kInternal, 5, "internal", "内部错误", "internal error"},
    FailureWords{K::kMetadataNotKept, 0, "metadata-not-kept", "{}", "metadata not kept: {}"},
    FailureWords{K::kExifUnreadable, 0, "metadata-not-kept", "EXIF 数据无法读取", "EXIF data cannot be read"},
    FailureWords{K::kMetadataUnread, 0, "metadata-not-kept", "元数据未保留：{}", "metadata not kept: {}"},
    FailureWords{K::kExifNotKept, 0, "metadata-not-kept", "EXIF 数据无法读取，未保留",
                 "EXIF data cannot be read, not kept"},
    FailureWords{K::kXmpTooLarge, 0, "metadata-not-kept", "XMP 数据过大，未保留", "XMP data too large, not kept"},
    FailureWords{K::kExtendedXmpNotKept, 0, "metadata-not-kept", "扩展 XMP 数据未保留", "extended XMP data not kept"},
    FailureWords{K::kJpegOnlyMetadataNotKept, 0, "metadata-not-kept", "IPTC 和扩展 XMP 数据只能存于 JPEG，未保留",
                 "IPTC and extended XMP data, which only JPEG holds, not kept"},
    FailureWords{K::kMakerNoteNotKept, 0, "metadata-not-kept", "制造商注释的偏移在 TIFF 中会失效，未保留",
                 "maker note, whose offsets a TIFF output would break, not kept"},
    FailureWords{K::kXmpNotKept, 0, "metadata-not-kept", "XMP 数据无法读取，未保留", "XMP data cannot be read, not kept"},
    FailureWords{K::kIptcNotKept, 0, "metadata-not-kept", "IPTC 数据无法读取，未保留", "IPTC data cannot be read, not kept"},
    FailureWords{K::kModificationTimeNotKept, 0, "metadata-not-kept", "修改时间未保留：{}",
                 "modification time not kept: {}"},

    FailureWords{K::kNotWrittenByUs, 58, "not-ours", "已有同名文件，不是本程序写的，未替换：{}",
                 "a file of that name is there that picresize-batch did not write, not replaced: {}"},
    FailureWords{K::kRecordNotWritten, 57, "record-failed", "无法写入保存文件夹中的记录：{}",
                 "cannot write the record in the folder to save to: {}"},
    FailureWords{K::kRecordUnusable, 0, "record-unusable", "无法使用保存文件夹中的记录：{}",
                 "cannot use the record in the folder to save to: {}"},

    FailureWords{K::kSelectSourceFolder, 0, "no-source", "请选择图片文件夹！", "Please choose the picture folder!"},
    FailureWords{K::kSelectDestFolder, 0, "no-destination", "请选择保存文件夹！", "Please choose the folder to save to!"},
    FailureWords{K::kEnterWidth, 0, "bad-width", "请输入处理后图片宽度！", "Please enter the width of the resized pictures!"},
    FailureWords{K::kEnterHeight, 0, "bad-height", "请输入处理后图片高度！",
                 "Please enter the height of the resized pictures!"},
    FailureWords{K::kTooManyPixels, 0, "too-many-pixels", "处理后图片不能超过 100,000,000 像素！",
                 "The resized pictures cannot exceed 100,000,000 pixels!"},
    FailureWords{K::kNoPictures, 0, "no-pictures", "文件夹中没有找到 .jpg 图片文件", "No .jpg picture found in the folder"},
    FailureWords{K::kCannotOpenFolder, 0, "cannot-open-folder", "无法打开文件夹：{}", "Cannot open the folder: {}"},
    FailureWords{K::kCannotWriteFolder, 0, "cannot-write-folder", "无法写入文件夹：{}", "Cannot write to the folder: {}"},
    // No code of its own: its JSON line has the code of its reason.
    FailureWords{K::kCannotReadFolder, 0, "", "无法读取文件夹：{}", "cannot read the folder: {}"},
    FailureWords{K::kDestinationHoldsPictures, 0, "destination-holds-pictures", "保存文件夹不能是图片所在的文件夹！",
                 "The folder to save to cannot be a folder of the pictures!"},
    FailureWords{K::kListEmpty, 0, "no-pictures", "列表中没有图片文件", "The list holds no picture file"},
    FailureWords{K::kListUnreadable, 0, "list-unreadable", "无法读取列表文件：{}", "cannot read the list file: {}"},
    FailureWords{K::kListStdinUnreadable, 0, "list-unreadable", "无法读取标准输入上的列表",
                 "cannot read the list on standard input"},
    FailureWords{K::kUsage, 0, "usage", "{}", "{}"},
};

// Compares the kind written in each row with the row's index. WordsOf trusts that match blindly:
// were two rows swapped, each of the two kinds would silently get the other's number, code and
// words. Being constexpr, it costs nothing at run time and exists for the assertion below.
constexpr bool InKindOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    // One mismatch is enough. A row inserted at index 5 whose enumerator stands elsewhere fails at
    // i = 5, and the rows after it would be shifted as well.
    if (static_cast<std::size_t>(kTable[i].kind) != i) return false;
  }
  return true;
}
// Stops the build when a row is out of place or left out of the middle. Rows missing at the very
// end pass this test, since those present still match their indexes; the next assertion catches
// that case.
static_assert(InKindOrder(), "one row per kind, in the enumeration's order");
// Counts on kUsage being the last enumerator: its value plus one is then the number of kinds. Add
// a new kind before kUsage, with its row at the same position in the table; one placed after
// kUsage would escape both assertions and get the row of kInternal from WordsOf.
static_assert(static_cast<std::size_t>(K::kUsage) + 1 == kTable.size(), "a row for every kind");

// Marks where the detail goes in a row's words. A row has at most one in each language, and Fill
// replaces only the first.
constexpr std::string_view kPlaceholder = "{}";

// Joins a row's words and the detail in one of two ways. Words with a placeholder take the detail
// in its place: kEndsEarly with "PNG" gives "picture data incomplete: the PNG file ends early".
// Words without one take it at the end behind `colon`: kFileNotFound with "/a/b.jpg" gives "file
// not found: /a/b.jpg". The result is a new string that keeps no view of the arguments.
std::string Fill(std::string_view text, std::string_view colon, std::string_view detail) {
  std::string out;
  if (const std::size_t at = text.find(kPlaceholder); at != std::string_view::npos) {
    // The detail is copied as it stands and not searched again, so a path that itself contains
    // "{}" comes out unchanged. `colon` is not used here, because such a row carries its own
    // punctuation. An empty detail just removes the placeholder, so kinds with one in their words
    // should be given a detail.
    out.append(text.substr(0, at)).append(detail).append(text.substr(at + kPlaceholder.size()));
  } else {
    out.append(text);
    // The colon goes in only together with a detail, so that a failure without a path reads "disk
    // full" and not "disk full: ".
    if (!detail.empty()) out.append(colon).append(detail);
  }
  return out;
}

}  // namespace

// The reference is to a row of the constant table and stays valid for the whole run, so callers
// may keep it or the code taken from it, as Failure::code() does.
const FailureWords& WordsOf(FailureKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // A value beyond the table, such as one cast from a bad integer, gets the row of kInternal
  // (number 5, code "internal") instead of an index past the end. Failure's constructor takes its
  // number from here, so it relies on getting a row for whatever kind it is handed.
  return i < kTable.size() ? kTable[i] : kTable[static_cast<std::size_t>(K::kInternal)];
}

// The detail is the same in both languages unless the caller has worded it already.
// Failure::NotesText does so: it passes the finished words of a reason as the detail, so
// kMetadataUnread with "permission denied: a.jpg" gives "metadata not kept: permission denied:
// a.jpg". For kUsage, whose words are the placeholder alone, the detail is the whole text.
std::string FailureText(FailureKind kind, Language language, std::string_view detail) {
  const FailureWords& words = WordsOf(kind);
  // The Chinese colon is the full-width one, which takes no space after it; the English one brings
  // its own.
  return language == Language::kChinese ? Fill(words.chinese, "：", detail) : Fill(words.english, ": ", detail);
}

// Lists each distinct code once, in the order in which the table first uses it. With ", " as
// separator the result begins "not-found, link-loop, name-too-long, permission": kFileNotFound and
// kPathNotFound share the first code. Moving rows therefore changes the order of this list.
std::string AllCodes(std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const std::string_view code = kTable[i].code;
    // kNone and kCannotReadFolder have no code. Without this test the latter would leave two
    // separators in a row.
    if (code.empty()) continue;
    bool seen = false;
    // Looks only at earlier rows, so the first row with a code writes it and later ones are
    // skipped. The search is quadratic, which is of no account for a table this small.
    for (std::size_t j = 0; j < i; ++j) seen = seen || kTable[j].code == code;
    if (seen) continue;
    // Tests the text so far and not the index, because row 0 has no code and writes nothing; this
    // way no separator stands at the start or the end.
    if (!out.empty()) out.append(separator);
    out.append(code);
  }
  return out;
}

}  // namespace picresize
