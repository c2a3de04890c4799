/*
 * Parses a "K/N" argument and lists the entries that shard handles, by stepping through the
 * indexes N at a time.
 */
#include "cli/shard.h"

namespace picresize::cli {
namespace {

std::optional<std::size_t> ReadCount(const QString& digits) {
  // Nine digits at most keep the value below 1,000,000,000, so the sum cannot overflow.
  if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
  std::size_t value = 0;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c.unicode() - u'0');
  }
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(const QString& text) {
  const qsizetype slash = text.indexOf(u'/');
  if (slash < 0) return std::nullopt;
  const std::optional<std::size_t> k = ReadCount(text.left(slash));
  // A second slash lands in this part and is refused as a non-digit.
  const std::optional<std::size_t> n = ReadCount(text.mid(slash + 1));
  if (!k || !n || *k < 1 || *k > *n) return std::nullopt;
  return Shard{*k, *n};
}

std::vector<std::size_t> ShardIndexes(std::size_t total, Shard shard) {
  std::vector<std::size_t> indexes;
  // A zero n would never advance the loop, and a zero k would wrap below index 0.
  if (shard.n == 0 || shard.k == 0) return indexes;
  indexes.reserve(total / shard.n + 1);
  // Shard 2 of 3 over 10 entries gives 1, 4, 7.
  for (std::size_t i = shard.k - 1; i < total; i += shard.n) indexes.push_back(i);
  return indexes;
}

}  // namespace picresize::cli
