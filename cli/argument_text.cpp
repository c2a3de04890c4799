/*
 * Converts between raw argument bytes and QString so that a round trip gives back the same bytes.
 * Decoding steps through the input with Utf8SequenceLength, which tells a whole sequence, left to
 * Qt to decode, from a stray byte, kept as an escape. Encoding walks the UTF-16 units and undoes
 * both cases, so the two directions must agree on kEscapeBase and on what counts as valid.
 */
#include "cli/argument_text.h"

namespace picresize::cli {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte, 0x80 to 0xFF

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t c = 0;
  // The smallest code point that needs this length. E0 80 80 has the right shape but gives 0,
  // below 0x800, so it is refused as overlong.
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!Continuation(b(i))) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = Utf8SequenceLength(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

QString ArgumentText(std::string_view raw) {
  QString text;
  text.reserve(static_cast<qsizetype>(raw.size()));
  while (!raw.empty()) {
    const std::size_t n = Utf8SequenceLength(raw);
    if (n == 0) {
      // The byte is at least 0x80 here, since ASCII has length 1. Only this one byte is consumed,
      // as a valid sequence may start right after it.
      text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(raw.front())));
      raw.remove_prefix(1);
    } else {
      text += QString::fromUtf8(raw.data(), static_cast<qsizetype>(n));
      raw.remove_prefix(n);
    }
  }
  return text;
}

std::string RawArgument(const QString& text) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    // Pairs are joined before the escape test because a real low surrogate can fall in the escape
    // range: U+1F480 is D83D DC80, and its second unit alone would come out as byte 0x80.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      AppendUtf8(raw, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      raw += static_cast<char>(u - kEscapeBase);
    } else {
      AppendUtf8(raw, u);  // other lone surrogates cannot come from ArgumentText
    }
  }
  return raw;
}

}  // namespace picresize::cli
