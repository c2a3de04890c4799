#include "job/output_names.h"

#include <QString>
#include <QStringDecoder>
#include <unordered_map>
#include <unordered_set>

#include "job/get_file_name.h"
#include "job/picture_extensions.h"

namespace picresize::job {
namespace {

// The name as it is compared: case folded when it is UTF-8 text. A name that is not valid
// UTF-8 folds only its ASCII letters, so that two different undecodable names never meet
// in the same replacement character. The two kinds cannot collide: a folded UTF-8 key is
// valid UTF-8, an ASCII-folded invalid name still is not.
std::string NameKey(std::string_view name) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
  if (!decoder.hasError()) return text.toCaseFolded().toStdString();
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// "stem (n).ext": the number goes before the text from the last "."; a name without a "."
// gets it at the end.
std::string NumberedName(const std::string& name, unsigned n) {
  const std::string::size_type dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return stem + " (" + std::to_string(n) + ")" + ext;
}

// `name` with `extension` in place of the text from its last "." (appended when it has none).
std::string WithExtension(const std::string& name, std::string_view extension) {
  const std::string::size_type dot = name.rfind('.');
  std::string renamed = dot == std::string::npos ? name : name.substr(0, dot);
  renamed += extension;
  return renamed;
}

}  // namespace

std::string OutputPath(std::string_view destination, std::string_view name) {
  std::string path(destination);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::vector<std::string> OutputNames(const std::vector<std::string>& paths, std::string_view extension) {
  return OutputNames(paths, extension, EarlierNames{});
}

std::vector<std::string> OutputNames(const std::vector<std::string>& paths, std::string_view extension,
                                     const EarlierNames& earlier) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) {
    names.push_back(GetFileName(path));
    // A JPEG keeps a JPEG's own name; made from a PNG, a WebP or a HEIC it is named ".jpg".
    const bool keepsItsOwn = extension == ".jpg" && !HasReadableExtension(names.back());
    const bool own = keepsItsOwn || (extension == ".jpg" && HasJpegExtension(names.back()));
    if (!extension.empty() && !names.back().empty() && !own) names.back() = WithExtension(names.back(), extension);
  }

  // Every picture's own name is reserved up front, so that a numbered name never takes
  // the name that a later picture of the list has by right ("a (2).jpg" listed too).
  std::unordered_set<std::string> own;
  own.reserve(names.size());
  for (const std::string& name : names) own.insert(NameKey(name));

  std::unordered_set<std::string> taken;
  taken.reserve(names.size() + earlier.reserved.size());
  for (const std::string& name : earlier.reserved) taken.insert(NameKey(name));
  std::vector<bool> keeps(names.size(), false);
  for (std::size_t i = 0; i < names.size() && i < earlier.kept.size(); ++i) {
    if (earlier.kept[i].empty() || names[i].empty()) continue;
    names[i] = earlier.kept[i];
    keeps[i] = true;
    taken.insert(NameKey(names[i]));
  }
  // Per name, the first number not yet tried: a thousand copies of one name stay linear.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string& name = names[i];
    if (name.empty() || keeps[i]) continue;
    const std::string key = NameKey(name);
    if (taken.insert(key).second) continue;
    unsigned& n = nextNumber.try_emplace(key, 2U).first->second;
    for (;; ++n) {
      std::string candidate = NumberedName(name, n);
      std::string candidateKey = NameKey(candidate);
      if (own.count(candidateKey) == 0 && taken.insert(std::move(candidateKey)).second) {
        name = std::move(candidate);
        ++n;
        break;
      }
    }
  }
  return names;
}

std::vector<std::string> OutputPaths(std::string_view destination,
                                     const std::vector<std::string>& paths, std::string_view extension) {
  std::vector<std::string> result = OutputNames(paths, extension);
  for (std::string& name : result) name = OutputPath(destination, name);
  return result;
}

}  // namespace picresize::job
