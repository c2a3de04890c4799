// FailingFolderService: a folder service that fails on demand, for the cases that the real
// file system will not produce here (tests run as root, where permission bits stop nothing).
//
// It passes every call to the service it wraps, except for the paths told to fail: those
// get the failure given, for Identify, for List, or for both, or for ProbeWrite (a folder
// on a read-only file system, or one without write permission). It records the paths that
// were listed, so a test can see which folders a walk read and how often. Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/folder_service.h"

namespace picresize::testing {

class FailingFolderService : public FolderService {
 public:
  explicit FailingFolderService(FolderService& inner) : inner_(inner) {}

  // A folder that cannot be read: it can be identified, but not listed (the common case of
  // a folder without read permission).
  void FailList(const std::string& path,
                Failure failure = {failure_number::kPermissionDenied, "permission denied"}) {
    listFailures_[path] = std::move(failure);
  }
  // A folder that cannot even be reached.
  void FailIdentify(const std::string& path,
                    Failure failure = {failure_number::kPermissionDenied, "permission denied"}) {
    identifyFailures_[path] = std::move(failure);
  }
  void FailBoth(const std::string& path,
                const Failure& failure = {failure_number::kPermissionDenied, "permission denied"}) {
    FailIdentify(path, failure);
    FailList(path, failure);
  }

  // A folder in which no file can be made.
  void FailProbeWrite(const std::string& path,
                      Failure failure = {failure_number::kPermissionDenied, "permission denied"}) {
    probeFailures_[path] = std::move(failure);
  }

  Result<FolderId> Identify(const std::string& path) override {
    if (auto it = identifyFailures_.find(path); it != identifyFailures_.end()) return it->second;
    return inner_.Identify(path);
  }
  Result<FolderListing> List(const std::string& path) override {
    listed.push_back(path);
    if (auto it = listFailures_.find(path); it != listFailures_.end()) return it->second;
    return inner_.List(path);
  }
  Status ProbeWrite(const std::string& path) override {
    probed.push_back(path);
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
};

}  // namespace picresize::testing
