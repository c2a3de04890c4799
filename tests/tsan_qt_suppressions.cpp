// ThreadSanitizer builds only. Qt's libraries are not instrumented: the sanitizer sees
// nothing of their atomics and futexes, only the calls they make into the C library
// (malloc, free, memcpy), so it reports Qt's own hand-overs between its threads (its paint and conversion
// pools) as races. Those calls made from inside Qt's libraries are not watched. Nothing
// else is: a race on any access made by our code, whatever is on its stack, is reported.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n";
}
