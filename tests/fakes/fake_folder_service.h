// FailingFolderService: a folder service that fails on demand, for the cases that the real
// file system will not produce here (tests run as root, where permission bits stop nothing).
//
// It passes every call to the service it wraps, except for the paths told to fail: those
// get the real service's failure for the errno given, for Identify, for List, or for both,
// or for ProbeWrite (a folder on a read-only file system, or one without write permission).
// It can also change the real tree right after a folder was listed (a folder removed
// mid-walk). It records the paths that were listed, so a test can see which folders a walk
// read and how often. Test thread only.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/errno_failure.h"
#include "platform/failure.h"
#include "platform/folder_service.h"

namespace picresize::testing {

class FailingFolderService : public FolderService {
 public:
  explicit FailingFolderService(FolderService& inner) : inner_(inner) {}

  // A folder that cannot be read: it can be identified, but not listed (the common case of
  // a folder without read permission). The failure is the real service's for `error`.
  void FailList(const std::string& path, int error = EACCES) {
    listFailures_[path] = ErrnoFailure(error, ErrnoSubject::kFolder, path);
  }
  // A folder that cannot even be reached (or is gone).
  void FailIdentify(const std::string& path, int error = EACCES) {
    identifyFailures_[path] = ErrnoFailure(error, ErrnoSubject::kFolder, path);
  }
  void FailBoth(const std::string& path, int error = EACCES) {
    FailIdentify(path, error);
    FailList(path, error);
  }

  // A folder in which no file can be made.
  void FailProbeWrite(const std::string& path, int error = EACCES) {
    probeFailures_[path] = ErrnoFailure(error, ErrnoSubject::kFolder, path);
  }

  // Runs just after the folder at `path` was listed (and before the caller sees the
  // listing): to change the tree under a walk, as another process would.
  void AfterList(const std::string& path, std::function<void()> change) {
    afterList_[path] = std::move(change);
  }

  Result<FolderId> Identify(const std::string& path) override {
    if (auto it = identifyFailures_.find(path); it != identifyFailures_.end()) return it->second;
    return inner_.Identify(path);
  }
  Result<FolderListing> List(const std::string& path) override {
    listed.push_back(path);
    if (auto it = listFailures_.find(path); it != listFailures_.end()) return it->second;
    Result<FolderListing> listing = inner_.List(path);
    if (auto it = afterList_.find(path); it != afterList_.end()) it->second();
    return listing;
  }
  // Runs as a folder is probed for writing, on the caller's thread.
  void OnProbeWrite(std::function<void()> hook) { onProbeWrite_ = std::move(hook); }

  Status ProbeWrite(const std::string& path) override {
    probed.push_back(path);
    if (onProbeWrite_) onProbeWrite_();
    if (auto it = probeFailures_.find(path); it != probeFailures_.end()) return it->second;
    return inner_.ProbeWrite(path);
  }

  std::vector<std::string> listed;  // every path List was called with, in order
  std::vector<std::string> probed;  // every path ProbeWrite was called with, in order

 private:
  FolderService& inner_;
  std::map<std::string, Failure> identifyFailures_;
  std::map<std::string, Failure> listFailures_;
  std::map<std::string, Failure> probeFailures_;
  std::map<std::string, std::function<void()>> afterList_;
  std::function<void()> onProbeWrite_;
};

}  // namespace picresize::testing
