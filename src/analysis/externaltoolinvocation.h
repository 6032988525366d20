#pragma once

#include <QProcessEnvironment>
#include <QString>

// How an outside metadata tool is called on the open file.

// The media path as the tool's last argument: made absolute, so a name such as "-x.mp4" is
// never read as an option and "a:b.mp4" never as a protocol. An empty url stays empty.
QString toolPathArgument(const QString& url);

// The environment of a tool run: the inherited one, with a UTF-8 character type when the
// inherited locale has none. Paths reach the tools as UTF-8 bytes, and a tool that converts
// its arguments through the C locale (mediainfo does) finds no file with a non-ASCII name.
QProcessEnvironment toolEnvironment(const QProcessEnvironment& inherited);
