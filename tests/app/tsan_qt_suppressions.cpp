// ThreadSanitizer builds only. Qt paints through its own thread pool, and Qt's libraries are
// not instrumented: the locks inside them are invisible to the sanitizer, which then reports
// Qt's internal hand-overs between pool threads as races. Every race report with one of
// Qt's libraries on a stack is silenced; the window code runs on one thread, so its own
// code has nothing to race with here.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n";
}
