// Output names of one batch: where each listed picture is saved.
//
// A picture is saved under its own file name in the destination. Within one batch, names
// that differ only in letter case count as the same name: the first picture in list order
// keeps it, each later one gets " (2)", " (3)", ... before its extension ("IMG_0001.JPG",
// "IMG_0001 (2).JPG"), never a name that another picture of the batch has as its own. So
// no picture of the batch overwrites another. Computed once, before the batch, from the list
// alone (and, for picresize-batch, the names its record keeps: output_record.h), so the
// result is the same whatever the number of workers. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace picresize::job {

// `destination` and `name` joined by one "/" (none added when `destination` ends in "/").
std::string OutputPath(std::string_view destination, std::string_view name);

// The file name each path is saved under, in list order. A path that ends in "/" has no
// name and gets the empty name (nothing can be saved for it). With an `extension` (".png"),
// each name takes it in place of its own ("p.jpg" -> "p.png", "p" -> "p.png") before the
// collisions are numbered; ".jpg" replaces only the extension of another readable picture
// type ("p.heic" -> "p.jpg"; "p.JPEG" and "p" stay as they are).
std::vector<std::string> OutputNames(const std::vector<std::string>& paths,
                                     std::string_view extension = {});

// What an earlier run left: `kept[i]`, when `kept` has it and it is not empty, is the name
// that entry i had then and keeps; `reserved` are names that other pictures' outputs hold.
struct EarlierNames {
  std::vector<std::string> kept;
  std::vector<std::string> reserved;
};

// OutputNames where the entries of `earlier.kept` keep their names and the others take, in
// list order, the first name that neither a kept nor a reserved name holds. With nothing
// earlier, the same as OutputNames(paths, extension). Shards that start at different times
// agree: an entry that one shard has named since is kept under the name that every shard
// gave it.
std::vector<std::string> OutputNames(const std::vector<std::string>& paths, std::string_view extension,
                                     const EarlierNames& earlier);

// OutputPath(destination, name) for each of OutputNames(paths, extension).
std::vector<std::string> OutputPaths(std::string_view destination,
                                     const std::vector<std::string>& paths,
                                     std::string_view extension = {});

}  // namespace picresize::job
