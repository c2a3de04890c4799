// write_floor: the floor of the batch's own write path, with nothing else.
//
//   write_floor SAMPLE DEST COUNT THREADS [FOLDERS]
//
// Writes COUNT copies of the file SAMPLE (an output the batch made) under unique names into
// DEST, through WriteFileAtomically as every save of the batch does (an unnamed temporary
// linked in, where the file system has them), on THREADS threads that take the names in
// turn. With FOLDERS > 1 the names are spread over that many sub folders of DEST, made
// first, so that the kernel's lock of one folder is not what every write waits for.
// Prints "files=N threads=T folders=F seconds=S per_second=R".
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "imaging/encode/atomic_file.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: write_floor SAMPLE DEST COUNT THREADS [FOLDERS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string dest = argv[2];
  const long count = std::atol(argv[3]);
  const int threads = std::max(1, std::atoi(argv[4]));
  const int folders = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
  if (bytes.empty() || count <= 0) {
    std::fprintf(stderr, "write_floor: nothing to write\n");
    return 2;
  }
  std::vector<std::string> where(static_cast<std::size_t>(folders), dest);
  if (folders > 1) {
    for (int f = 0; f < folders; ++f) {
      where[static_cast<std::size_t>(f)] = dest + "/f" + std::to_string(f);
      ::mkdir(where[static_cast<std::size_t>(f)].c_str(), 0777);
    }
  }

  std::atomic<long> next{0};
  std::atomic<long> failed{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (long i = next++; i < count; i = next++) {
        const std::string path =
            where[static_cast<std::size_t>(i % folders)] + "/p" + std::to_string(i) + ".jpg";
        if (!picresize::imaging::WriteFileAtomically(path, bytes)) ++failed;
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed.load() != 0) {
    std::fprintf(stderr, "write_floor: %ld writes failed\n", failed.load());
    return 1;
  }
  std::printf("files=%ld threads=%d folders=%d seconds=%.3f per_second=%.0f\n", count, threads, folders, seconds,
              static_cast<double>(count) / seconds);
  return 0;
}
