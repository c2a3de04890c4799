/*
 * Edits an XMP packet as text: one pass over its XML finds the places to change, and the edits are
 * made only once the whole packet has been followed. The walker keeps a stack of open elements and
 * a list of namespace bindings, so that properties are known by their URI whatever prefix the
 * packet uses. Orientation and pixel sizes get new values, and location properties go when asked,
 * whether written as elements or as attributes. Markup it cannot follow makes the whole rewrite
 * fail, so nothing half edited comes out.
 */
#include "imaging/metadata/xmp_rewrite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace picresize::imaging {
namespace {

constexpr std::string_view kTiffNamespace = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kExifNamespace = "http://ns.adobe.com/exif/1.0/";
// The packet's own structure, never a property.
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kMetaNamespace = "adobe:ns:meta/";
// Namespaces all of whose properties place the picture: a phone's cell, its tower and area.
constexpr std::array<std::string_view, 1> kLocationNamespaces = {"http://developer.sonyericsson.com/cell/1.0/"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are parts of UTF-8 characters, taken as name characters without decoding
  // them.
  return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Name {
  std::string_view prefix;  // empty for none
  std::string_view local;
};
// "exif:GPSLatitude" gives the prefix "exif" and the local name "GPSLatitude"; a name without a
// colon gets an empty prefix, which for an element stands for the default namespace.
Name Split(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) return {{}, qname};
  return {qname.substr(0, colon), qname.substr(colon + 1)};
}

// Replaces [from, to) of the original packet. Changes must not overlap, which is why nothing
// inside a removed element is recorded.
struct Change {
  std::size_t from, to;
  std::string with;
};

struct Attribute {
  std::size_t from;  // the whitespace before it
  std::size_t valueFrom, valueTo;
  std::string_view name;
};

// One pass over the packet: collects the changes, fails on anything that is not XML it can
// follow (then the packet is not kept, rather than kept unchecked).
class Walker {
 public:
  Walker(std::string_view s, const XmpRewrite& to)
      : s_(s), width_(std::to_string(to.width)), height_(std::to_string(to.height)), keepLocation_(to.keepLocation) {}

  // Text between tags is jumped over. Elements still open at the end mean that the packet was cut
  // short, so it fails.
  bool Run() {
    while (at_ < s_.size()) {
      const std::size_t lt = s_.find('<', at_);
      if (lt == std::string_view::npos) break;
      at_ = lt;
      if (!Markup()) return false;
    }
    return open_.empty();
  }

  std::string Apply() && {
    std::string out(s_);
    // Applied from the back, so the offsets of those still to come stay right: with changes at 10
    // and 40, the one at 40 may alter the length without moving the one at 10.
    std::sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) { return a.from > b.from; });
    for (const Change& c : changes_) out.replace(c.from, c.to - c.from, c.with);
    return out;
  }

 private:
  struct Open {
    std::string_view name;
    std::size_t from;        // where its removal would start
    std::size_t contentAt;   // past its start tag
    std::size_t scope;       // namespace bindings before it
    const std::string* value = nullptr;  // its text becomes this
    bool remove = false;
    bool hasChild = false;
  };

  bool Skip(std::string_view open, std::string_view close) {
    if (s_.substr(at_, open.size()) != open) return false;
    // The search starts past the opening mark, so that its own characters cannot count as part of
    // the closing one.
    const std::size_t end = s_.find(close, at_ + open.size());
    if (end == std::string_view::npos) return false;
    at_ = end + close.size();
    return true;
  }

  bool Markup() {
    const std::string_view rest = s_.substr(at_);
    if (rest.starts_with("<?")) return Skip("<?", "?>");
    if (rest.starts_with("<!--")) return Skip("<!--", "-->");
    if (rest.starts_with("<![CDATA[")) {
      if (!open_.empty()) open_.back().hasChild = true;  // no longer simple text
      return Skip("<![CDATA[", "]]>");
    }
    if (rest.starts_with("<!")) return false;  // a DTD may define entities it cannot follow
    if (rest.starts_with("</")) return EndTag();
    return StartTag();
  }

  std::string_view ReadName() {
    const std::size_t from = at_;
    while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
    return s_.substr(from, at_ - from);
  }
  void SkipSpace() {
    while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
  }

  std::string_view Uri(std::string_view prefix) const {
    // Searched from the newest binding, so an inner declaration of a prefix hides an outer one. An
    // unbound prefix gives an empty URI.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (it->first == prefix) return it->second;
    }
    return {};
  }

  // The value a dimension or orientation property takes, or null for another property.
  const std::string* NewValue(std::string_view uri, std::string_view local) const {
    // Static because the caller keeps the pointer on the stack of open elements; the two sizes are
    // members for the same reason.
    static const std::string kUpright = "1";
    if (uri == kTiffNamespace) {
      if (local == "Orientation") return &kUpright;
      if (local == "ImageWidth") return &width_;
      if (local == "ImageLength") return &height_;
    } else if (uri == kExifNamespace) {
      if (local == "PixelXDimension") return &width_;
      if (local == "PixelYDimension") return &height_;
    }
    return nullptr;
  }
  bool GoesWithLocation(std::string_view uri, std::string_view local) const {
    // The wrappers of the packet are spared whatever their local names. Elsewhere the local name
    // alone can decide, so a location property in an unknown or unbound namespace goes too.
    if (keepLocation_ || uri == kRdfNamespace || uri == kMetaNamespace) return false;
    return IsLocationProperty(local) ||
           std::find(kLocationNamespaces.begin(), kLocationNamespaces.end(), uri) != kLocationNamespaces.end();
  }
  bool InsideRemoved() const {
    return std::any_of(open_.begin(), open_.end(), [](const Open& o) { return o.remove; });
  }

  bool StartTag() {
    const std::size_t lt = at_;
    ++at_;
    const std::string_view name = ReadName();
    if (name.empty()) return false;
    // Held back until the tag has been read to its end, since an xmlns declaration may come after
    // the attributes that use its prefix.
    std::vector<Attribute> attributes;
    const std::size_t scope = bindings_.size();
    bool empty = false;
    while (true) {
      // Taken before the white space, so that removing the attribute removes the space in front of
      // it as well.
      const std::size_t before = at_;
      SkipSpace();
      if (at_ >= s_.size()) return false;
      if (s_[at_] == '>') { ++at_; break; }
      if (s_[at_] == '/') {
        if (at_ + 1 >= s_.size() || s_[at_ + 1] != '>') return false;
        at_ += 2;
        empty = true;
        break;
      }
      if (at_ == before) return false;  // attributes are set apart by white space
      const std::string_view attribute = ReadName();
      if (attribute.empty()) return false;
      SkipSpace();
      if (at_ >= s_.size() || s_[at_] != '=') return false;
      ++at_;
      SkipSpace();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
      // Looks for the same quote that opened the value; the other kind may stand inside it.
      const std::size_t close = s_.find(s_[at_], at_ + 1);
      if (close == std::string_view::npos) return false;
      const std::string_view value = s_.substr(at_ + 1, close - at_ - 1);
      if (value.find('<') != std::string_view::npos) return false;
      if (attribute == "xmlns") bindings_.emplace_back(std::string_view{}, value);
      else if (attribute.starts_with("xmlns:")) bindings_.emplace_back(attribute.substr(6), value);
      else attributes.push_back({before, at_ + 1, close, attribute});
      at_ = close + 1;
    }

    if (!open_.empty()) open_.back().hasChild = true;
    const bool inside = InsideRemoved();
    const Name n = Split(name);
    // Looked up only after the tag's own declarations were added, because they already hold for
    // the element itself.
    const std::string_view uri = Uri(n.prefix);
    std::size_t from = lt;
    while (from > 0 && IsSpace(s_[from - 1])) --from;
    Open element{name, from, at_, scope, NewValue(uri, n.local), GoesWithLocation(uri, n.local)};
    // A removed element takes its attributes along; changes recorded for them would overlap its
    // removal.
    if (!inside && !element.remove) {
      for (const Attribute& a : attributes) {
        const Name an = Split(a.name);
        // An attribute without a prefix is in no namespace.
        const std::string_view auri = an.prefix.empty() ? std::string_view{} : Uri(an.prefix);
        if (an.prefix == "xml") continue;
        // valueTo is the closing quote, so one more takes that out too: in ` exif:GPSLatitude="1"`
        // everything goes, from the leading space to the last quote.
        if (GoesWithLocation(auri, an.local)) changes_.push_back({a.from, a.valueTo + 1, {}});
        else if (const std::string* v = NewValue(auri, an.local)) changes_.push_back({a.valueFrom, a.valueTo, *v});
      }
    }
    open_.push_back(element);
    // An empty element has no end tag, so both ends are the end of its start tag: it can still be
    // removed, but there is no text to replace.
    if (empty) return Close(at_, at_);
    return true;
  }

  bool EndTag() {
    const std::size_t lt = at_;
    at_ += 2;
    const std::string_view name = ReadName();
    SkipSpace();
    if (at_ >= s_.size() || s_[at_] != '>' || open_.empty() || open_.back().name != name) return false;
    ++at_;
    return Close(lt, at_);
  }

  // Ends the innermost element, whose end tag is [endFrom, endTo).
  bool Close(std::size_t endFrom, std::size_t endTo) {
    // Copied because the pop destroys the original. The pop comes first so that InsideRemoved asks
    // about the ancestors only.
    const Open element = open_.back();
    open_.pop_back();
    // Drops the namespace declarations made in this element's start tag, which do not hold for
    // what follows it.
    bindings_.resize(element.scope);
    if (!InsideRemoved()) {
      // A size or an orientation is a number: one with elements in it cannot be made true
      // of the output (and would read as text once a location inside it went).
      if (!element.remove && element.value != nullptr && element.hasChild) return false;
      if (element.remove) {
        changes_.push_back({element.from, endTo, {}});
      } else if (element.value != nullptr && !element.hasChild && element.contentAt < endFrom) {
        // In `<tiff:Orientation>6</tiff:Orientation>` the range from contentAt to endFrom is the
        // "6", which becomes "1". Element text that is empty stays empty.
        changes_.push_back({element.contentAt, endFrom, *element.value});
      }
    }
    return true;
  }

  // A view, as are the names and bindings taken from it: the caller's packet must outlive the
  // walker.
  std::string_view s_;
  std::size_t at_ = 0;
  const std::string width_, height_;
  const bool keepLocation_;
  std::vector<std::pair<std::string_view, std::string_view>> bindings_;  // prefix, URI
  std::vector<Open> open_;
  std::vector<Change> changes_;
};

}  // namespace

bool IsLocationProperty(std::string_view localName) {
  static constexpr std::array<std::string_view, 8> kParts = {"gps",      "latitude", "longitude", "altitude",
                                                             "location", "geo",      "country",   "locality"};
  static constexpr std::array<std::string_view, 10> kNames = {"city",   "state",        "provincestate", "worldregion",
                                                              "coverage", "county",     "municipality",  "continent",
                                                              "island", "waterbody"};
  // Case does not count. The parts match anywhere in the name, so "GPSLatitude" and "CountryCode"
  // are locations; the other names must match whole, so "State" is one while "Statement" is not.
  const std::string name = Lower(localName);
  for (std::string_view part : kParts) {
    if (name.find(part) != std::string::npos) return true;
  }
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

std::optional<std::string> RewriteXmp(std::string_view packet, const XmpRewrite& to) {
  Walker walker(packet, to);
  // After a failure the changes gathered so far are dropped with the walker.
  if (!walker.Run()) return std::nullopt;
  return std::move(walker).Apply();
}

}  // namespace picresize::imaging
