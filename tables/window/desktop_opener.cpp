/*
 * Picks an opener program, starts it on the file as a process that deletes itself at its end, and
 * turns a bad end into a sentence for the caller's callback.
 */
#include "tables/window/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace talvo::tables {

// A crash is told first, as its exit code means nothing. With "xdg-open" and 3 the text is
// "xdg-open ended with exit code 3 (a program it needs was not found)"; with "gio" and 3 it stops
// after the number.
std::string OpenerFailure(const std::string& opener, int exitCode, bool crashed) {
    if (crashed) return opener + " was ended by a signal";
    std::string why = opener + " ended with exit code " + std::to_string(exitCode);
    if (opener != "xdg-open") return why;
    switch (exitCode) {
    case 1: return why + " (its command line was refused)";
    case 2: return why + " (the file was not found)";
    case 3: return why + " (a program it needs was not found)";
    case 4: return why + " (the program for the file failed, or none is set)";
    default: return why;
    }
}

bool OpenWithDesktop(const QString& path, QObject* context, OpenerFailed failed) {
    QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QStringList arguments{path};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("gio"));
        arguments = {QStringLiteral("open"), path};
    }
    if (program.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path));

    // No window owns the process: closing one must not end the spreadsheet
    // program the opener may still be running. The process's own output
    // goes where the program's goes, so no pipe ties it to this program.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // The bare file name, since findExecutable gives a full path and OpenerFailure compares with
    // "xdg-open".
    const std::string opener = QFileInfo(program).fileName().toStdString();
    // With `context` as receiver, its destruction drops this connection and `failed` is not
    // called.
    QObject::connect(process, &QProcess::finished, context,
                     [opener, failed = std::move(failed)](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0) return;
                         if (failed) failed(OpenerFailure(opener, code, status == QProcess::CrashExit));
                     });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
    // A process that did not start emits no finished signal, so deleteLater would never run and it
    // is deleted here.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

}  // namespace talvo::tables
