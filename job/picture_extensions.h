// The file name extensions of the picture types that picresize-batch reads, for --ext and
// for the name of a JPEG made from another type. The window lists ".jpg" alone. Pure
// functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picresize::job {

// "jpg,jpeg,jpe,png,webp,heic,heif,avif,gif,bmp": what --ext may name to list every type read.
std::string_view ReadableExtensions();

// The extension of `name` after its last ".", in lower case (ASCII); empty when none.
std::string ExtensionOf(std::string_view name);

// Whether `name` ends in one of `extensions` (lower case, without the dot), any letter case.
bool HasExtension(std::string_view name, const std::vector<std::string>& extensions);

// Whether `name`'s extension is a JPEG one (jpg, jpeg, jpe), any letter case.
bool HasJpegExtension(std::string_view name);

// Whether `name`'s extension names a readable picture type (ReadableExtensions), any case.
bool HasReadableExtension(std::string_view name);

// --ext's value: extensions separated by ",", each with or without its dot, any letter case,
// into lower case without the dots; empty when one of them is empty or holds a "/".
std::optional<std::vector<std::string>> ReadExtensionList(std::string_view text);

}  // namespace picresize::job
