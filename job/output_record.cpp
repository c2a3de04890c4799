/*
 * Keeps a text log of outputs in the destination folder, one checksummed line per entry, and reads
 * it back as the latest line for each output name. Open reads the log under a shared lock, passes
 * the bytes through ParseRecord and then lists the folder; LatestFor and MayExist answer from that
 * snapshot, which Append does not update. Append writes one formatted line at the end under a
 * mutex and an exclusive file lock, and Flush syncs what was appended. Without a descriptor (in
 * memory, or opened read-only) both succeed and do nothing.
 */
#include "job/output_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "job/output_names.h"
#include "platform/errno_failure.h"

namespace picresize::job {
namespace {

// Compared exactly as the first field of each line: ParseLine drops a line with any other text
// here, even when its checksum is right.
constexpr std::string_view kMagic = "picresize-record 1";
constexpr std::size_t kFields = 8;  // the magic and seven values; the crc32 follows

}  // namespace

// The common reflected CRC-32, a byte at a time through a table built on the first call;
// "123456789" gives 0xCBF43926. Changing any constant makes ParseRecord skip every line already on
// disk.
std::uint32_t RecordCrc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFFU] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

namespace {

// Lower case only, to match HexDigit, which refuses "A" to "F".
constexpr char kHex[] = "0123456789abcdef";

// Leaves no raw tab or line feed in a field, so ParseRecord can split at line feeds and ParseLine
// at tabs before anything is unescaped. Bytes from 0x80 up pass unchanged, so a name that is not
// valid UTF-8 survives; byte 0x1B becomes the four characters \x1b.
void AppendEscaped(std::string& out, std::string_view field) {
  for (const char ch : field) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      out += "\\\\";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xFU];
    } else {
      out += ch;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The inverse of AppendEscaped. A lone backslash at the end, an unknown letter after one or a bad
// hex pair gives nullopt, which makes ParseLine drop the whole line.
std::optional<std::string> Unescaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'x': {
        // Here i is at the "x" and the digits are at i + 1 and i + 2. In a field that is just
        // \x1b, i is 1 and the size 4, so 3 is still inside; one digit fewer is refused.
        if (i + 2 >= field.size()) return std::nullopt;
        const int hi = HexDigit(field[i + 1]);
        const int lo = HexDigit(field[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// The whole text must be the number: "12a", " 12", "+12", an empty text and a value too big for T
// all give nullopt.
template <typename T>
std::optional<T> Number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Seconds and nanoseconds: "1735862400.123456789" (and "-1.999999999" for a time before 1970).
std::string MtimeText(std::int64_t ns) {
  const bool negative = ns < 0;
  // Negated as unsigned because the smallest 64-bit value has no positive counterpart; the
  // wrap-around gives its magnitude.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
  std::string fraction = std::to_string(magnitude % 1000000000U);
  // Zeros in front keep the place value: 5 ns is written "000000005", and MtimeOf insists on nine
  // digits.
  fraction.insert(0, 9 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 1000000000U) + "." + fraction;
}

std::optional<std::int64_t> MtimeOf(std::string_view text) {
  // The sign is taken off before the seconds are read, since they may be zero: "-0.000000001" is
  // -1 ns, and a minus kept on the "0" would be lost.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != 9) return std::nullopt;
  const auto seconds = Number<std::uint64_t>(text.substr(0, dot));
  const auto nanos = Number<std::uint64_t>(text.substr(dot + 1));
  // One whole second below the limit, so that any nine-digit fraction still fits:
  // 9223372035.999999999 stays under 9223372036.854775807.
  constexpr std::uint64_t kMaxSeconds = 9223372035ULL;  // what 64 bits of nanoseconds hold
  if (!seconds || !nanos || *seconds > kMaxSeconds) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*seconds * 1000000000ULL + *nanos);
  return negative ? -value : value;
}

// Takes a line without its checksum field. Exactly eight fields are accepted, and one unreadable
// field rejects the line.
std::optional<RecordLine> ParseLine(std::string_view line) {
  std::array<std::string_view, kFields> fields{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t tab = line.find('\t');
    // Tested before the store, so a ninth field is refused and not written past the array.
    if (count == kFields) return std::nullopt;
    fields[count++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  if (count != kFields || fields[0] != kMagic) return std::nullopt;
  RecordLine parsed;
  auto output = Unescaped(fields[1]);
  auto source = Unescaped(fields[2]);
  const auto sourceBytes = Number<std::uint64_t>(fields[3]);
  const auto sourceMtime = MtimeOf(fields[4]);
  auto settings = Unescaped(fields[5]);
  // Both fields must be "-". A single one goes to Number or MtimeOf, which refuse it.
  const bool beingWritten = fields[6] == "-" && fields[7] == "-";
  const auto outputBytes = beingWritten ? std::optional<std::uint64_t>(0) : Number<std::uint64_t>(fields[6]);
  const auto outputMtime = beingWritten ? std::optional<std::int64_t>(0) : MtimeOf(fields[7]);
  if (!output || output->empty() || !source || !sourceBytes || !sourceMtime || !settings || !outputBytes ||
      !outputMtime) {
    return std::nullopt;
  }
  return RecordLine{std::move(*output), std::move(*source), {*sourceBytes, *sourceMtime}, std::move(*settings),
                    {*outputBytes, *outputMtime}, beingWritten};
}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so appended bytes are covered
  // too.
  lock.l_len = 0;
  return lock;
}

// Locks the whole file (waiting for other writers); false only where locking is not
// possible here at all, which is then gone without.
Status LockWhole(int fd, short type, const std::string& path) {
  struct flock lock = WholeFile(type);
  // An open-file-description lock belongs to the open file, not to the process or thread. It holds
  // off other opens of the file, but not threads sharing this descriptor; Append needs its mutex
  // for those.
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    // No locks on this file system (NFS mounted nolock answers ENOLCK): O_APPEND alone.
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return {};
    return ErrnoFailure(error, ErrnoSubject::kFileToWrite, path);
  }
  return {};
}

// May change errno, so callers save the error before they call this.
void Unlock(int fd) {
  struct flock lock = WholeFile(F_UNLCK);
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

Result<std::string> ReadAll(int fd, const std::string& path) {
  std::string bytes;
  std::array<char, 65536> chunk{};
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure(errno, ErrnoSubject::kFileToRead, path);
    }
    if (got == 0) return bytes;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
    at += got;
  }
}

}  // namespace

// Gives nullopt for anything but a regular file. Unless links are followed, a symbolic link is
// looked at itself and so has no stamp.
std::optional<FileStamp> StampOf(const std::string& path, bool followLinks) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

std::string FormatRecordLine(const RecordLine& line) {
  std::string text(kMagic);
  text += '\t';
  AppendEscaped(text, line.output);
  text += '\t';
  AppendEscaped(text, line.source);
  text.append("\t").append(std::to_string(line.sourceStamp.bytes));
  text.append("\t").append(MtimeText(line.sourceStamp.mtimeNs));
  text += '\t';
  AppendEscaped(text, line.settings);
  if (line.beingWritten) {
    text.append("\t-\t-");
  } else {
    text.append("\t").append(std::to_string(line.outputStamp.bytes));
    text.append("\t").append(MtimeText(line.outputStamp.mtimeNs));
  }
  // Covers all text before the checksum's own tab, the same range that ParseRecord checks.
  const std::uint32_t crc = RecordCrc32(text);
  text += '\t';
  // Highest digit first with leading zeros kept, 0x1F as "0000001f": ParseRecord wants exactly
  // eight digits.
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(crc >> shift) & 0xFU];
  text += '\n';
  return text;
}

// A damaged line is skipped alone and reading resumes after its line feed. Lines stay in file
// order, repeated names included, because the constructor relies on later ones coming last.
std::vector<RecordLine> ParseRecord(std::string_view bytes) {
  std::vector<RecordLine> lines;
  for (;;) {
    const std::size_t end = bytes.find('\n');
    // No LF: the tail of a line whose writer was killed.
    if (end == std::string_view::npos) return lines;
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos || line.size() - tab - 1 != 8) continue;
    const auto crc = [&]() -> std::optional<std::uint32_t> {
      std::uint32_t value = 0;
      for (const char c : line.substr(tab + 1)) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
      }
      return value;
    }();
    if (!crc || *crc != RecordCrc32(line.substr(0, tab))) continue;
    if (std::optional<RecordLine> parsed = ParseLine(line.substr(0, tab))) lines.push_back(std::move(*parsed));
  }
}

// Works on the text alone: "/a/./b/../c.jpg" becomes "/a/c.jpg", links are not resolved and the
// file need not exist. A relative path depends on the working directory.
std::string RecordedSourcePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) return path;
  return absolute.lexically_normal().string();
}

OutputRecord::OutputRecord(std::string path, UniqueFd fd, std::vector<RecordLine> lines)
    : path_(std::move(path)), fd_(std::move(fd)) {
  for (RecordLine& line : lines) {
    // The name must be looked up before the line is moved from. A repeated name keeps the position
    // of its first line and takes the content of its last: A1, B1, A2 leaves A2, B1.
    const auto [at, added] = byName_.try_emplace(line.output, latest_.size());
    if (added) {
      latest_.push_back(std::move(line));
    } else {
      latest_[at->second] = std::move(line);
    }
  }
}

std::unique_ptr<OutputRecord> OutputRecord::InMemory(std::vector<RecordLine> lines) {
  return std::unique_ptr<OutputRecord>(new OutputRecord({}, UniqueFd(), std::move(lines)));
}

Result<std::unique_ptr<OutputRecord>> OutputRecord::Open(const std::string& destination, bool writable) {
  const std::string path = OutputPath(destination, kRecordFileName);
  // Never through a link, never a FIFO or a device of that name.
  const int flags = (writable ? O_RDWR | O_CREAT | O_APPEND : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd(::open(path.c_str(), flags, 0666));
  if (!fd.valid()) {
    const int error = errno;
    // Read-only with no record yet is an empty record, not a failure.
    if (!writable && error == ENOENT) return InMemory({});
    return Failure(FailureKind::kRecordUnusable, path, ErrnoFailure(error, ErrnoSubject::kFileToWrite, path).kind);
  }
  struct stat st {};
  // Checks the opened descriptor, so the file tested is the one read. O_NONBLOCK above keeps the
  // open from waiting on a FIFO, which is then refused here.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Failure(FailureKind::kRecordUnusable, path, FailureKind::kNotRegularFile);
  }
  // Waits for an Append under way, so that its half-written line is not read.
  if (const Status locked = LockWhole(fd.get(), F_RDLCK, path); !locked) {
    return Failure(FailureKind::kRecordUnusable, path, locked.failure().kind);
  }
  Result<std::string> bytes = ReadAll(fd.get(), path);
  Unlock(fd.get());
  if (!bytes) return Failure(FailureKind::kRecordUnusable, path, bytes.failure().kind);
  std::vector<RecordLine> lines = ParseRecord(bytes.value());
  if (!writable) fd.reset();
  std::unique_ptr<OutputRecord> record(new OutputRecord(path, std::move(fd), std::move(lines)));
  if (DIR* dir = ::opendir(destination.c_str())) {
    record->listed_ = true;
    for (;;) {
      // readdir returns null both at the end and on an error; only errno, cleared before each
      // call, tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        // A listing cut short by an error tells nothing: every name may be there.
        if (errno != 0) record->listed_ = false;
        break;
      }
      record->present_.insert(entry->d_name);
    }
    ::closedir(dir);
  }
  return record;
}

// The pointer leads into latest_ and is valid only while this record lives.
const RecordLine* OutputRecord::LatestFor(std::string_view outputName) const {
  const auto found = byName_.find(std::string(outputName));
  return found == byName_.end() ? nullptr : &latest_[found->second];
}

// False means that the name was absent when Open listed the folder; true only means that the
// caller has to look, as PlanOutput does with lstat.
bool OutputRecord::MayExist(std::string_view name) const {
  return !listed_ || present_.count(std::string(name)) != 0;
}

Status OutputRecord::Append(const RecordLine& line) {
  if (!fd_.valid()) return {};
  std::string text = FormatRecordLine(line);
  const std::lock_guard<std::mutex> guard(appendMutex_);
  const int fd = fd_.get();
  const auto failed = [&](int error) {
    Failure failure(FailureKind::kRecordNotWritten, path_, ErrnoFailure(error, ErrnoSubject::kFileToWrite, path_).kind);
    failure.systemError = error;
    return failure;
  };
  if (const Status locked = LockWhole(fd, F_WRLCK, path_); !locked) return failed(locked.failure().systemError);
  // A line that a killed writer left without its end would swallow this one.
  struct stat st {};
  // Read under the lock, so that no other locking writer moves the end before the last byte is
  // checked.
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    Unlock(fd);
    return failed(error);
  }
  if (st.st_size > 0) {
    char last = 0;
    // The added line feed closes the broken tail as a line of its own, which ParseRecord then
    // skips by its checksum.
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text.insert(text.begin(), '\n');
  }
  std::string_view rest = text;
  // A write may take only part of the text. O_APPEND puts each piece at the end, and the lock
  // keeps other writers' lines from coming between.
  while (!rest.empty()) {
    const ssize_t wrote = ::write(fd, rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of 0 bytes sets no errno, so it is reported as a full disk.
      const int error = wrote < 0 ? errno : ENOSPC;
      Unlock(fd);
      return failed(error);
    }
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // Over NFS the line reaches the server here: the client writes back before it lets go of
  // a lock. A write error that the system tells only later comes from Flush.
  Unlock(fd);
  return {};
}

// EINVAL and EROFS, which fdatasync gives where the file cannot be synced, count as success.
Status OutputRecord::Flush() {
  if (!fd_.valid()) return {};
  const std::lock_guard<std::mutex> guard(appendMutex_);
  // Not per line: syncing each one would cost what syncing each picture costs (README).
  if (::fdatasync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    Failure failure(FailureKind::kRecordNotWritten, path_, ErrnoFailure(error, ErrnoSubject::kFileToWrite, path_).kind);
    failure.systemError = error;
    return failure;
  }
  return {};
}

}  // namespace picresize::job
