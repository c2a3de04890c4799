// Which entries of the whole list one run of many handles.
//
// Shard K of N takes the entries at zero-based indexes K-1, K-1+N, K-1+2N, …: every N-th
// entry. The list comes folder by folder, and a folder's pictures tend to be alike (one
// camera, one size), so dealing the entries out in turn gives every shard a like mix of
// big and small pictures, where cutting the list into N blocks could give one shard all of
// the largest folder. Pure functions; any thread.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace picresize::cli {

struct Shard {
  std::size_t k = 1;  // 1 to n
  std::size_t n = 1;
};

// "K/N" with decimal K and N, 1 ≤ K ≤ N; nothing else (no blanks, no signs).
std::optional<Shard> ParseShard(const QString& text);

// The ascending list indexes that shard `shard` of a list of `total` entries handles.
std::vector<std::size_t> ShardIndexes(std::size_t total, Shard shard);

}  // namespace picresize::cli
