#include "imaging/format/heif/heif_stoppable_decoder.h"

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstring>

namespace picresize::imaging {

namespace {

// The stop flag of the decode running on this thread (see HeifStopScope).
thread_local const std::atomic<bool>* tStopFlag = nullptr;
thread_local bool tStopped = false;

// libheif's own decoder for each format we wrap. libheif 1.15 hands its plugins out only as
// opaque descriptors, which are the plugin structures themselves; the id name that both
// give is checked to be the same text before one is taken for the other.
const heif_decoder_plugin* InnerDecoder(heif_compression_format format) {
  const heif_decoder_descriptor* found[8] = {};
  const int count = heif_get_decoder_descriptors(format, found, 8);
  for (int i = 0; i < count && i < 8; ++i) {
    const auto* plugin = reinterpret_cast<const heif_decoder_plugin*>(found[i]);
    const char* id = heif_decoder_descriptor_get_id_name(found[i]);
    if (plugin->plugin_api_version >= 3 && id != nullptr && plugin->id_name == id) return plugin;
  }
  return nullptr;
}

const heif_decoder_plugin* Hevc() {
  static const heif_decoder_plugin* const inner = InnerDecoder(heif_compression_HEVC);
  return inner;
}
const heif_decoder_plugin* Av1() {
  static const heif_decoder_plugin* const inner = InnerDecoder(heif_compression_AV1);
  return inner;
}

// One wrapper for each inner decoder, the functions forwarding to it; the decode itself
// first looks at the stop flag.
template <const heif_decoder_plugin* (*Inner)(), heif_compression_format Format>
struct Wrapper {
  static const char* Name() { return Inner()->get_plugin_name(); }
  static int Supports(heif_compression_format format) {
    // Above the inner decoder, whatever its priority.
    return format == Format ? Inner()->does_support_format(format) + 1 : 0;
  }
  static heif_error New(void** decoder) { return Inner()->new_decoder(decoder); }
  static void Free(void* decoder) { Inner()->free_decoder(decoder); }
  static heif_error Push(void* decoder, const void* data, std::size_t size) {
    return Inner()->push_data(decoder, data, size);
  }
  static heif_error Decode(void* decoder, heif_image** out) {
    if (tStopFlag != nullptr && tStopFlag->load(std::memory_order_relaxed)) {
      tStopped = true;
      return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "stopped"};
    }
    return Inner()->decode_image(decoder, out);
  }
  static void Strict(void* decoder, int flag) {
    if (Inner()->set_strict_decoding != nullptr) Inner()->set_strict_decoding(decoder, flag);
  }

  static constexpr heif_decoder_plugin kPlugin = {
      3, Name, nullptr, nullptr, Supports, New, Free, Push, Decode, Strict, "picresize-stoppable"};
};

}  // namespace

HeifStopScope::HeifStopScope(const std::atomic<bool>* abandon) {
  tStopFlag = abandon;
  tStopped = false;
}

HeifStopScope::~HeifStopScope() { tStopFlag = nullptr; }

bool HeifStopScope::Stopped() { return tStopped; }

void RegisterStoppableDecoders(heif_context* ctx) {
  // A wrapper that libheif refuses leaves its own decoder in place: the picture still
  // decodes, only a stop waits for it.
  if (Hevc() != nullptr) (void)heif_register_decoder(ctx, &Wrapper<Hevc, heif_compression_HEVC>::kPlugin);
  if (Av1() != nullptr) (void)heif_register_decoder(ctx, &Wrapper<Av1, heif_compression_AV1>::kPlugin);
}

}  // namespace picresize::imaging
