// libheif's objects held by unique_ptr, each let go of by its own release function: the one
// set of owners for the reader, the metadata reader and the AVIF writer.
#pragma once

#include <libheif/heif.h>

#include <memory>

namespace picresize::imaging::heif {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderFree {
  void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct DecodingOptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;
using Image = std::unique_ptr<heif_image, ImageFree>;
using Encoder = std::unique_ptr<heif_encoder, EncoderFree>;
using DecodingOptions = std::unique_ptr<heif_decoding_options, DecodingOptionsFree>;

}  // namespace picresize::imaging::heif
