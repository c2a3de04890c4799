// One discovery of a folder and all its sub folders, with the picture list filled, as the
// window does it when a source folder is chosen. Prints the number of entries; run.sh
// times the whole process beside find's.
#include <cstdio>
#include <string>

#include "job/discovery.h"
#include "job/picture_list.h"
#include "platform/posix_folder_service.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  picresize::PosixFolderService folders;
  picresize::Result<picresize::job::DiscoveredPictures> paths =
      picresize::job::DetectPictureFiles(folders, argv[1], true);
  if (!paths) {
    std::fprintf(stderr, "%s\n", paths.failure().Text(picresize::Language::kChinese).c_str());
    return 1;
  }
  picresize::job::PictureList list;
  list.SetPaths(paths.value().pictures);
  std::printf("%zu\n", list.size());
  return 0;
}
