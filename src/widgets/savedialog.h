#pragma once

#include <QString>

#include <functional>

class QFileDialog;

// The Save-As step the pages share when they write a report or a table. GUI thread only.

// Runs a configured file dialog and answers its result code; it emits the dialog's
// fileSelected for the chosen path before it returns. Empty: the dialog runs modally. Tests
// put in one that answers at once, so no modal dialog ever opens.
using SaveDialogRunner = std::function<int(QFileDialog& dialog)>;

// Asks where to save through a Save-As dialog showing `nameFilter` and proposing `fileName`;
// the chosen path, or empty when the dialog was cancelled. The dialog refuses `mediaFile`
// (the media under examination) before it would ask whether to replace it.
QString askSaveFileName(const SaveDialogRunner& runner, const QString& nameFilter, const QString& defaultSuffix,
                        const QString& fileName, const QString& mediaFile = QString());

// What the user is told when an output would be the media file under examination.
QString mediaFileRefusal(const QString& path);
