#include "app/display_guard.h"

#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace picresize::app {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Qt's message handler is a plain function, so the one it replaced is kept where the
// handler can reach it; set only while a guard stands.
std::atomic<QtMessageHandler> previousHandler{nullptr};

void Guarded(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) EndWithoutDisplay();
  // The platform layer's complaints before it gives up ("could not connect to display")
  // would come ahead of the one line; on a start that goes on they say nothing the user needs.
  if (context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0) return;
  if (const QtMessageHandler previous = previousHandler.load(); previous != nullptr) previous(type, context, message);
}

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("QT_QPA_PLATFORM")};
}

bool MayShowWindow(const DisplayEnvironment& environment) {
  return environment.display || environment.waylandDisplay || environment.qpaPlatform;
}

void EndWithoutDisplay() {
  const QByteArray line = kMsgNoDisplay.toUtf8() + '\n';
  // A failed write has nowhere else to go; the status still tells.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
  std::_Exit(1);
}

DisplayGuard::DisplayGuard() : previous_(qInstallMessageHandler(Guarded)) { previousHandler.store(previous_); }

DisplayGuard::~DisplayGuard() {
  qInstallMessageHandler(previous_);
  previousHandler.store(nullptr);
}

}  // namespace picresize::app
