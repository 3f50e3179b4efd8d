// A program outside the repository: uses animgraph as installed.
// consumer IN.gif OUT.png: prints the image's size and frame count and writes
// its first frame as a PNG.
#include <cstdio>
#include <exception>

#include <animgraph/animgraph.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer IN.gif OUT.png\n");
    return 2;
  }
  const animgraph::TLibraryVersion linked = animgraph::LibraryVersion();
  if (linked.Major != ANIMGRAPH_VERSION_MAJOR || linked.Minor != ANIMGRAPH_VERSION_MINOR) {
    std::fprintf(stderr, "headers %s, library %s\n", ANIMGRAPH_VERSION_STRING, animgraph::LibraryVersionString());
    return 1;
  }
  try {
    animgraph::TAnimgraph image;
    image.LoadFromFile(argv[1]);
    animgraph::SaveBitmapToPNGFile(*image.ImageBitmap(), argv[2]);
    std::printf("%dx%d, %d frames, animgraph %s\n", image.GetWidth(), image.GetHeight(), image.Frames().ItemCount(),
                animgraph::LibraryVersionString());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consumer: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
