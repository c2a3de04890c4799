#include "imaging/metadata/xmp_rewrite.h"

#include <cctype>
#include <string>
#include <vector>

namespace picresize::imaging {
namespace {

constexpr std::string_view kTiffNamespace = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kExifNamespace = "http://ns.adobe.com/exif/1.0/";

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
}

// Every prefix that a namespace declaration binds to `uri`.
std::vector<std::string> PrefixesOf(std::string_view xmp, std::string_view uri) {
  std::vector<std::string> prefixes;
  for (std::size_t at = xmp.find("xmlns:"); at != std::string_view::npos; at = xmp.find("xmlns:", at + 1)) {
    std::size_t p = at + 6, end = p;
    while (end < xmp.size() && IsNameChar(xmp[end]) && xmp[end] != ':') ++end;
    std::size_t q = end;
    while (q < xmp.size() && std::isspace(static_cast<unsigned char>(xmp[q]))) ++q;
    if (q >= xmp.size() || xmp[q] != '=') continue;
    ++q;
    while (q < xmp.size() && std::isspace(static_cast<unsigned char>(xmp[q]))) ++q;
    if (q >= xmp.size() || (xmp[q] != '"' && xmp[q] != '\'')) continue;
    const char quote = xmp[q];
    const std::size_t close = xmp.find(quote, q + 1);
    if (close == std::string_view::npos) continue;
    if (xmp.substr(q + 1, close - q - 1) == uri && end > p) prefixes.emplace_back(xmp.substr(p, end - p));
  }
  return prefixes;
}

// Where a qualified name `name` starts a token at `at`: not the tail of a longer name.
bool StartsToken(const std::string& s, std::size_t at) {
  return at == 0 || !IsNameChar(s[at - 1]);
}

// The name at `at` is whole when no name character follows; with `asPrefix` it need only
// begin there (exif:GPS matches exif:GPSLatitude).
bool NameEnds(const std::string& s, std::size_t end, bool asPrefix) {
  if (asPrefix) return end < s.size() && IsNameChar(s[end]);
  return end >= s.size() || !IsNameChar(s[end]);
}

std::size_t SkipSpace(const std::string& s, std::size_t at) {
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  return at;
}

// Sets (value not empty) or removes (value empty) every occurrence of the property `name`,
// an attribute or a simple element. With `asPrefix`, every property whose name begins so.
void Edit(std::string& s, const std::string& name, bool asPrefix, const std::string& value) {
  const bool remove = value.empty();
  std::size_t at = 0;
  while ((at = s.find(name, at)) != std::string::npos) {
    std::size_t end = at + name.size();
    if (!StartsToken(s, at) || !NameEnds(s, end, asPrefix)) { at = end; continue; }
    while (end < s.size() && IsNameChar(s[end])) ++end;  // the whole name
    const std::string full = s.substr(at, end - at);
    const bool element = at > 0 && s[at - 1] == '<';
    if (!element) {
      // An attribute: name = "value".
      std::size_t eq = SkipSpace(s, end);
      if (eq >= s.size() || s[eq] != '=') { at = end; continue; }
      const std::size_t q = SkipSpace(s, eq + 1);
      if (q >= s.size() || (s[q] != '"' && s[q] != '\'')) { at = end; continue; }
      const std::size_t close = s.find(s[q], q + 1);
      if (close == std::string::npos) return;
      if (remove) {
        std::size_t from = at;
        while (from > 0 && std::isspace(static_cast<unsigned char>(s[from - 1]))) --from;
        s.erase(from, close + 1 - from);
        at = from;
      } else {
        s.replace(q + 1, close - q - 1, value);
        at = q + 1 + value.size();
      }
      continue;
    }
    // An element: <name ...>text</name>, or <name .../>.
    const std::size_t open = at - 1;
    const std::size_t tagEnd = s.find('>', end);
    if (tagEnd == std::string::npos) return;
    const std::string closing = "</" + full + ">";
    if (s[tagEnd - 1] == '/') {
      if (remove) { s.erase(open, tagEnd + 1 - open); at = open; }
      else at = tagEnd + 1;
      continue;
    }
    const std::size_t close = s.find(closing, tagEnd + 1);
    if (close == std::string::npos) { at = tagEnd + 1; continue; }
    if (remove) {
      s.erase(open, close + closing.size() - open);
      at = open;
    } else if (s.find('<', tagEnd + 1) == close) {  // simple text only
      s.replace(tagEnd + 1, close - tagEnd - 1, value);
      at = tagEnd + 1 + value.size();
    } else {
      at = close + closing.size();
    }
  }
}

}  // namespace

std::string RewriteXmp(std::string_view packet, const XmpRewrite& to) {
  std::string s(packet);
  const std::string width = std::to_string(to.width), height = std::to_string(to.height);
  for (const std::string& p : PrefixesOf(s, kTiffNamespace)) {
    Edit(s, p + ":Orientation", false, "1");
    Edit(s, p + ":ImageWidth", false, width);
    Edit(s, p + ":ImageLength", false, height);
  }
  for (const std::string& p : PrefixesOf(s, kExifNamespace)) {
    Edit(s, p + ":PixelXDimension", false, width);
    Edit(s, p + ":PixelYDimension", false, height);
    if (!to.keepLocation) Edit(s, p + ":GPS", true, {});
  }
  return s;
}

}  // namespace picresize::imaging
