/*
 * Stands in for the libheif library inside the program: it defines functions with libheif's own
 * names and signatures, and each hands its call to the real one through a table of pointers. The
 * table is filled by Opened() on the first call that needs it, from the one list of names, which
 * also generates the table's members. Callers therefore use the normal libheif header and notice
 * no difference, provided they ask HeifLibraryLoaded() first. heif_context_alloc is written out by
 * hand because it is the one entry that copes with a library that could not be opened.
 */
#include "imaging/format/heif/heif_library.h"

#include <dlfcn.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstddef>
#include <cstdint>

// kHeifLibraryName is the library's name as the linker would record it, of the major version
// built against.
static_assert(LIBHEIF_NUMERIC_VERSION >= 0x010f0000 && LIBHEIF_NUMERIC_VERSION < 0x02000000,
              "libheif 1.x (from 1.15) is opened as libheif.so.1");

namespace {

// Every libheif function that imaging/ calls; a new call needs its name here and its
// definition below.
#define PICRESIZE_HEIF_FUNCTIONS(X)                                                              \
  X(heif_context_add_XMP_metadata) X(heif_context_add_exif_metadata) X(heif_context_alloc)      \
  X(heif_context_encode_image) X(heif_context_free) X(heif_context_get_encoder_for_format)      \
  X(heif_context_get_primary_image_handle) X(heif_context_read_from_memory_without_copy)        \
  X(heif_context_set_max_decoding_threads) X(heif_context_set_maximum_image_size_limit)         \
  X(heif_context_write) X(heif_decode_image) X(heif_decoder_descriptor_get_id_name)             \
  X(heif_decoding_options_alloc) X(heif_decoding_options_free) X(heif_encoder_release)          \
  X(heif_encoder_set_lossy_quality) X(heif_encoder_set_parameter_integer)                       \
  X(heif_get_decoder_descriptors) X(heif_image_add_plane) X(heif_image_create)                  \
  X(heif_image_get_bits_per_pixel_range) X(heif_image_get_height) X(heif_image_get_plane)       \
  X(heif_image_get_plane_readonly) X(heif_image_get_width)                                      \
  X(heif_image_handle_get_color_profile_type) X(heif_image_handle_get_height)                   \
  X(heif_image_handle_get_list_of_metadata_block_IDs) X(heif_image_handle_get_metadata)         \
  X(heif_image_handle_get_metadata_content_type) X(heif_image_handle_get_metadata_size)         \
  X(heif_image_handle_get_number_of_metadata_blocks) X(heif_image_handle_get_raw_color_profile) \
  X(heif_image_handle_get_raw_color_profile_size) X(heif_image_handle_get_width)                \
  X(heif_image_handle_has_alpha_channel) X(heif_image_handle_release) X(heif_image_release)     \
  X(heif_image_set_raw_color_profile) X(heif_register_decoder)

// One pointer for each name in the list, the member bearing the function's own name, so that a
// single macro argument serves as member, as symbol to look up and as the header's declaration.
struct Library {
// The type comes from libheif's header, so a pointer cannot disagree with the declaration that
// callers compile against. The leading :: picks the global function and not the member being
// declared: heif_context_free, for instance, becomes a pointer to a function that takes a
// heif_context* and returns nothing, null at first.
#define PICRESIZE_HEIF_POINTER(name) decltype(&::name) name = nullptr;
  PICRESIZE_HEIF_FUNCTIONS(PICRESIZE_HEIF_POINTER)
#undef PICRESIZE_HEIF_POINTER
};

// Opened once for the whole process and never closed, as a linked library would be; null
// when it cannot be.
const Library* Opened() {
  // A function-local static is initialised once even when several threads arrive together: the
  // others wait until the first has finished. The outcome is kept either way, so a failed open is
  // not tried again in this process, and a library installed later is seen only after a restart.
  static const Library* const opened = []() -> const Library* {
    // RTLD_NOW binds the library's undefined functions here, so an installation with an unusable
    // dependency gives null at this point and does not break in the middle of a decode. RTLD_LOCAL
    // keeps its names out of the lookup for objects loaded later; they are reached through the
    // handle.
    void* handle = dlopen(picresize::imaging::kHeifLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    // Static because its address is returned and used for the rest of the process. It is written
    // only during this one initialisation, so later reads from any thread need no lock.
    static Library library;
    // One missing function makes the whole library count as absent. That is what lets the
    // forwarding functions below call through their pointers without checking each.
    bool all = true;
// #name turns the list entry into the symbol's text, so heif_image_release is looked up as
// "heif_image_release" and stored in the member of that name. The search goes through the handle,
// which finds the library's function and not the one of the same name defined in this file. A null
// result clears `all` for good, though the remaining names are still looked up.
#define PICRESIZE_HEIF_RESOLVE(name)                                              \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  all = all && library.name != nullptr;
    PICRESIZE_HEIF_FUNCTIONS(PICRESIZE_HEIF_RESOLVE)
#undef PICRESIZE_HEIF_RESOLVE
    return all ? &library : nullptr;
  }();
  // Either null or a table with no null pointer in it; a partly filled one is not handed out.
  return opened;
}

}  // namespace

namespace picresize::imaging {

// The first call pays for loading the library and its static constructors; later ones only compare
// the stored pointer, and the answer does not change.
bool HeifLibraryLoaded() { return Opened() != nullptr; }

}  // namespace picresize::imaging

// libheif's functions, each as the library's own. Only heif_context_alloc may be called
// before HeifLibraryLoaded() is known to be true (every use of libheif begins with a context).
heif_context* heif_context_alloc() {
  // The call that begins a use of libheif may come before anyone has asked whether it is there, so
  // this one checks for itself.
  const Library* library = Opened();
  // Null here can mean a missing library or a failed allocation. A caller that must tell them
  // apart asks HeifLibraryLoaded() first, as ReadHeifMetadata and DecodeHeif do to report
  // kLibraryMissing or kPictureOutOfMemory.
  return library != nullptr ? library->heif_context_alloc() : nullptr;
}

// The parameters and the arguments each come in their own parentheses, so that their commas do not
// split them into further macro arguments. Returning the call's value also suits the void
// functions, since C++ allows a void expression there. Opened() is dereferenced unchecked: the
// caller must already have had true from HeifLibraryLoaded().
#define PICRESIZE_HEIF_FORWARD(result, name, parameters, arguments) \
  result name parameters { return Opened()->name arguments; }

// Each signature must match the header's, as these functions have C linkage and cannot be
// overloaded. A name defined here but absent from the list does not compile, for Library has no
// such member; one listed but not defined here leaves its callers without a definition at link
// time.
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_add_XMP_metadata,
                       (heif_context * c, const heif_image_handle* h, const void* data, int size), (c, h, data, size))
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_add_exif_metadata,
                       (heif_context * c, const heif_image_handle* h, const void* data, int size), (c, h, data, size))
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_encode_image,
                       (heif_context * c, const heif_image* image, heif_encoder* encoder,
                        const heif_encoding_options* options, heif_image_handle** out),
                       (c, image, encoder, options, out))
PICRESIZE_HEIF_FORWARD(void, heif_context_free, (heif_context * c), (c))
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_get_encoder_for_format,
                       (heif_context * c, heif_compression_format format, heif_encoder** out), (c, format, out))
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_get_primary_image_handle, (heif_context * c, heif_image_handle** out),
                       (c, out))
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_read_from_memory_without_copy,
                       (heif_context * c, const void* mem, size_t size, const heif_reading_options* options),
                       (c, mem, size, options))
PICRESIZE_HEIF_FORWARD(void, heif_context_set_max_decoding_threads, (heif_context * c, int threads), (c, threads))
PICRESIZE_HEIF_FORWARD(void, heif_context_set_maximum_image_size_limit, (heif_context * c, int width), (c, width))
PICRESIZE_HEIF_FORWARD(heif_error, heif_context_write, (heif_context * c, heif_writer* writer, void* userdata),
                       (c, writer, userdata))
PICRESIZE_HEIF_FORWARD(heif_error, heif_decode_image,
                       (const heif_image_handle* h, heif_image** out, heif_colorspace colorspace, heif_chroma chroma,
                        const heif_decoding_options* options),
                       (h, out, colorspace, chroma, options))
PICRESIZE_HEIF_FORWARD(const char*, heif_decoder_descriptor_get_id_name, (const heif_decoder_descriptor* d), (d))
PICRESIZE_HEIF_FORWARD(heif_decoding_options*, heif_decoding_options_alloc, (), ())
PICRESIZE_HEIF_FORWARD(void, heif_decoding_options_free, (heif_decoding_options * o), (o))
PICRESIZE_HEIF_FORWARD(void, heif_encoder_release, (heif_encoder * e), (e))
PICRESIZE_HEIF_FORWARD(heif_error, heif_encoder_set_lossy_quality, (heif_encoder * e, int quality), (e, quality))
PICRESIZE_HEIF_FORWARD(heif_error, heif_encoder_set_parameter_integer, (heif_encoder * e, const char* name, int value),
                       (e, name, value))
PICRESIZE_HEIF_FORWARD(int, heif_get_decoder_descriptors,
                       (heif_compression_format filter, const heif_decoder_descriptor** out, int count),
                       (filter, out, count))
PICRESIZE_HEIF_FORWARD(heif_error, heif_image_add_plane,
                       (heif_image * image, heif_channel channel, int width, int height, int depth),
                       (image, channel, width, height, depth))
PICRESIZE_HEIF_FORWARD(heif_error, heif_image_create,
                       (int width, int height, heif_colorspace colorspace, heif_chroma chroma, heif_image** out),
                       (width, height, colorspace, chroma, out))
PICRESIZE_HEIF_FORWARD(int, heif_image_get_bits_per_pixel_range, (const heif_image* image, heif_channel channel),
                       (image, channel))
PICRESIZE_HEIF_FORWARD(int, heif_image_get_height, (const heif_image* image, heif_channel channel), (image, channel))
PICRESIZE_HEIF_FORWARD(uint8_t*, heif_image_get_plane, (heif_image * image, heif_channel channel, int* stride),
                       (image, channel, stride))
PICRESIZE_HEIF_FORWARD(const uint8_t*, heif_image_get_plane_readonly,
                       (const heif_image* image, heif_channel channel, int* stride), (image, channel, stride))
PICRESIZE_HEIF_FORWARD(int, heif_image_get_width, (const heif_image* image, heif_channel channel), (image, channel))
PICRESIZE_HEIF_FORWARD(heif_color_profile_type, heif_image_handle_get_color_profile_type, (const heif_image_handle* h),
                       (h))
PICRESIZE_HEIF_FORWARD(int, heif_image_handle_get_height, (const heif_image_handle* h), (h))
PICRESIZE_HEIF_FORWARD(int, heif_image_handle_get_list_of_metadata_block_IDs,
                       (const heif_image_handle* h, const char* filter, heif_item_id* ids, int count),
                       (h, filter, ids, count))
PICRESIZE_HEIF_FORWARD(heif_error, heif_image_handle_get_metadata,
                       (const heif_image_handle* h, heif_item_id id, void* out), (h, id, out))
PICRESIZE_HEIF_FORWARD(const char*, heif_image_handle_get_metadata_content_type,
                       (const heif_image_handle* h, heif_item_id id), (h, id))
PICRESIZE_HEIF_FORWARD(size_t, heif_image_handle_get_metadata_size, (const heif_image_handle* h, heif_item_id id),
                       (h, id))
PICRESIZE_HEIF_FORWARD(int, heif_image_handle_get_number_of_metadata_blocks,
                       (const heif_image_handle* h, const char* filter), (h, filter))
PICRESIZE_HEIF_FORWARD(heif_error, heif_image_handle_get_raw_color_profile, (const heif_image_handle* h, void* out),
                       (h, out))
PICRESIZE_HEIF_FORWARD(size_t, heif_image_handle_get_raw_color_profile_size, (const heif_image_handle* h), (h))
PICRESIZE_HEIF_FORWARD(int, heif_image_handle_get_width, (const heif_image_handle* h), (h))
PICRESIZE_HEIF_FORWARD(int, heif_image_handle_has_alpha_channel, (const heif_image_handle* h), (h))
PICRESIZE_HEIF_FORWARD(void, heif_image_handle_release, (const heif_image_handle* h), (h))
PICRESIZE_HEIF_FORWARD(void, heif_image_release, (const heif_image* image), (image))
PICRESIZE_HEIF_FORWARD(heif_error, heif_image_set_raw_color_profile,
                       (heif_image * image, const char* type, const void* data, const size_t size),
                       (image, type, data, size))
PICRESIZE_HEIF_FORWARD(heif_error, heif_register_decoder, (heif_context * c, const heif_decoder_plugin* plugin),
                       (c, plugin))

#undef PICRESIZE_HEIF_FORWARD
