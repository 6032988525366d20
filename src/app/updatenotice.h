#pragma once

#include <QString>

class QMessageBox;

// The address the update notice links to.
inline constexpr auto kReleaseNotesUrl = "https://holvik.example/release-notes";

// Shows, without blocking, the notice that the program was updated, with a link to the
// release notes. The box has no parent and deletes itself when closed.
QMessageBox* showUpdateNotice(const QString& releaseNotesUrl = QString::fromLatin1(kReleaseNotesUrl));
