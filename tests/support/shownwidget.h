#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Putting a widget on screen as the page tests do: in the program's style sheet, shown as a
// window of its own and exposed before the test looks at it.
namespace testsupport {

// The program's style sheet; empty when the test does not link the embedded resources.
QString programStyleSheet();
// The program's style sheet on the whole application, with the "icons" prefix its rules name.
// False when the sheet cannot be read.
bool applyProgramStyleSheet();

// Resizes the widget when a size is given, shows it and waits until the window system
// exposes it. False when it was not exposed within the wait.
[[nodiscard]] bool showExposed(QWidget& widget, QSize size = QSize());

} // namespace testsupport
