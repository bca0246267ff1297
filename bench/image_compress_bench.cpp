// compressImageFile on one picture file, timed inside the process (the Qt
// start-up and the image plugins' loading are not counted): one warm-up
// compression, then the timed ones. Prints the median milliseconds and the
// compressed size; run_image_peers.sh compares it with Pillow and djpeg.
//
//   bench_image_compress FILE [RUNS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "app/workspace/image_upload.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_image_compress FILE [RUNS]\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  try {
    auto image = lumaro::app::workspace::compressImageFile(path);  // warm-up: plugins, caches
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      QElapsedTimer timer;
      timer.start();
      image = lumaro::app::workspace::compressImageFile(path);
      times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("{\"ms\":%.2f,\"width\":%d,\"height\":%d,\"bytes\":%lld}\n", times[times.size() / 2],
                image.size.width(), image.size.height(), static_cast<long long>(image.jpeg.size()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_image_compress: %s\n", error.what());
    return 1;
  }
  return 0;
}
