// PictureFile: a picture file opened for reading in two steps, so that its header can be
// looked at before the whole of it is held in memory.
//
// Open() takes only regular files. It looks at what the path names first (stat only), so a
// FIFO, a socket, a device or a folder named x.jpg is refused by its type without being
// opened (a FIFO would wait for a writer, a device may act on an open), and a dangling link
// is told as one; then it opens without blocking, in case the entry was replaced meanwhile,
// and refuses a file larger than kMaxFileBytes. A path longer than PATH_MAX is reached
// through its folder, as discovery reads it. ReadHead() reads on from the start; ReadAll()
// reads the rest (at most kMaxFileBytes in all, whatever the file grows to) and hands the
// content over. Any thread; one instance per file and thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/unique_fd.h"
#include "platform/result.h"

namespace picresize::imaging {

class PictureFile {
 public:
  static Result<PictureFile> Open(const std::string& path);

  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads until at least `bytes` of the file are in, or the end of the file is.
  Status ReadHead(std::size_t bytes);
  // What is read so far, from the file's start.
  const std::vector<std::uint8_t>& head() const { return bytes_; }
  // The end of the file has been read.
  bool whole() const { return ended_; }
  // The whole content. Fails on an empty file. Leaves this file read.
  Result<std::vector<std::uint8_t>> ReadAll();

 private:
  PictureFile(UniqueFd fd, std::string path, std::uint64_t size)
      : fd_(std::move(fd)), path_(std::move(path)), size_(size) {}
  // Reads into bytes_ until it holds `want` bytes or the file ends.
  Status ReadTo(std::size_t want);

  UniqueFd fd_;
  std::string path_;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> bytes_;
  bool ended_ = false;
};

}  // namespace picresize::imaging
