/*
 * Picks out picture files by name alone: the text after the last dot of the last path component,
 * lower-cased, is compared with a list. The three tests get it from ExtensionOf, and
 * ReadExtensionList lower-cases user input with the same helper, so its result can go straight to
 * HasExtension.
 */
#include "job/picture_extensions.h"

#include <algorithm>
#include <array>

namespace picresize::job {

namespace {

// Keep equal to the text of ReadableExtensions, which is written out separately.
constexpr std::array<std::string_view, 10> kReadable = {"jpg", "jpeg", "jpe", "png", "webp",
                                                        "heic", "heif", "avif", "gif", "bmp"};

// Only A to Z change, whatever the locale; UTF-8 bytes pass through.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string_view ReadableExtensions() { return "jpg,jpeg,jpe,png,webp,heic,heif,avif,gif,bmp"; }

std::string ExtensionOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  // Without this cut, "a.b/c" would give "b/c".
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  // "photo." gives an empty extension, ".jpg" gives "jpg".
  return dot == std::string_view::npos ? std::string() : Lower(name.substr(dot + 1));
}

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
  const std::string ext = ExtensionOf(name);
  return !ext.empty() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

bool HasJpegExtension(std::string_view name) {
  const std::string ext = ExtensionOf(name);
  return ext == "jpg" || ext == "jpeg" || ext == "jpe";
}

bool HasReadableExtension(std::string_view name) {
  const std::string ext = ExtensionOf(name);
  return std::find(kReadable.begin(), kReadable.end(), ext) != kReadable.end();
}

std::optional<std::vector<std::string>> ReadExtensionList(std::string_view text) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string_view one = text.substr(0, comma);
    if (!one.empty() && one.front() == '.') one.remove_prefix(1);
    // Refuses the whole list for "jpg,,png", "jpg," or "tar.gz".
    if (one.empty() || one.find('/') != std::string_view::npos || one.find('.') != std::string_view::npos) {
      return std::nullopt;
    }
    const std::string ext = Lower(one);
    if (std::find(out.begin(), out.end(), ext) == out.end()) out.push_back(ext);
    // Must precede the cut: npos + 1 wraps to 0, and the loop would never end.
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace picresize::job
