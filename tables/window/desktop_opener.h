#pragma once
// Hands a file to the desktop's opener, as a double click in a file manager
// would, and tells when that opener ended with an error.

#include <QString>
#include <functional>
#include <string>

class QObject;

namespace talvo::tables {

// Called with the reason when the desktop's opener ended with an error.
using OpenerFailed = std::function<void(const std::string& why)>;

// Starts the desktop's opener on `path` (xdg-open, or "gio open" where that
// is missing); true when one started, that is when the desktop was asked.
// When the opener ends with an error (it found no program for the file, or
// the program it ran failed), `failed` is called with its reason, as long
// as `context` lives. Where neither opener is installed, Qt's desktop
// services are asked, which tell nothing of how the opening ended.
bool OpenWithDesktop(const QString& path, QObject* context, OpenerFailed failed);

// The reason for an opener that ended with `exitCode` (or was ended by a
// signal, `crashed`); xdg-open's own codes are named.
std::string OpenerFailure(const std::string& opener, int exitCode, bool crashed);

}  // namespace talvo::tables
