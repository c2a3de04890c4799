#include "app/private_toolkit_settings.h"

#include <QSettings>
#include <string>

namespace picresize::app {

Result<std::unique_ptr<PrivateToolkitSettings>> PrivateToolkitSettings::Create() {
  std::unique_ptr<PrivateToolkitSettings> settings(new PrivateToolkitSettings);
  if (!settings->dir_.isValid()) {
    return Failure(FailureKind::kTemporaryFolder);
  }
  // Both formats: the native one is what Qt's dialogs use, INI is the same files here.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings->dir_.path());
  }
  return settings;
}

}  // namespace picresize::app
