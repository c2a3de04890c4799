// A libheif.so.1 without any of libheif's functions, as a broken installation may have one.
extern "C" int picresize_broken_libheif() { return 0; }
