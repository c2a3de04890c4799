/*
 * Words the refusal of a folder from the errno of its failed open. CannotOpenFolder picks the
 * sentence and asks Reason for its last part; the refusal's code is the same on each path, so a
 * program reading it need not know the errno or the language.
 */
#include "cli/folder_refusal.h"

#include <cerrno>
#include <optional>

#include "platform/errno_failure.h"
#include "platform/failure.h"

namespace picresize::cli {
namespace {

// The reason in the words GNU tools use for the same errno; other errors in the failure
// table's words for the errno, with its name.
QString Reason(int error, const CliTexts& texts) {
  switch (error) {
    case ENOENT:
      return texts(QT_TRANSLATE_NOOP("picresize-batch", "no such file or directory"));
    case ENOTDIR:
      return texts(QT_TRANSLATE_NOOP("picresize-batch", "not a folder"));
    case EACCES:
    case EPERM:
      return texts(QT_TRANSLATE_NOOP("picresize-batch", "permission denied"));
    case ELOOP:
      return texts(QT_TRANSLATE_NOOP("picresize-batch", "too many levels of symbolic links"));
    case ENAMETOOLONG:
      return texts(QT_TRANSLATE_NOOP("picresize-batch", "file name too long"));
    default:
      // Only the failure's kind is used, for its words; the errno's name is added because those
      // words may be broader than the error.
      return QStringLiteral("%1 (%2)").arg(
          QString::fromStdString(FailureText(ErrnoFailure(error, ErrnoSubject::kFolder, {}).kind, texts.language())),
          QString::fromStdString(ErrnoName(error)));
  }
}

}  // namespace

Refusal CannotOpenFolder(const QString& shown, int error, const CliTexts& texts) {
  const std::string_view code = WordsOf(FailureKind::kCannotOpenFolder).code;
  // With no errno there is no reason to give, so the failure table's own sentence with the path is
  // used.
  if (error == 0) {
    return {code, QString::fromStdString(FailureText(FailureKind::kCannotOpenFolder, texts.language(),
                                                     shown.toStdString()))};
  }
  // Both values go into one arg() call, which fills the markers in a single pass: a folder named
  // "a%2" keeps its name, where chained calls would put the reason inside it.
  return {code, texts(QT_TRANSLATE_NOOP("picresize-batch", "cannot open the folder: %1: %2")).arg(shown, Reason(error, texts))};
}

}  // namespace picresize::cli
