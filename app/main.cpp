// Program entry: opens the main window and the drawing window on the
// drawings named on the command line.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string_view>

#include "app/panel/process_setup.h"
#include "app/plan_window.h"
#include "app/program.h"

#define TALVO_STR2(x) #x
#define TALVO_STR(x) TALVO_STR2(x)

// The build's version block: the one place besides the start-up text where
// the two builds differ.
[[gnu::used]] static const char kVersionBlock[] =
    "ProductName=TALVO\0ProductVersion=990212\0CadRelease=AutoCAD " TALVO_STR(TALVO_CAD_RELEASE);

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--version") {
            std::printf("%s\n", qPrintable(talvo::app::VersionText(TALVO_CAD_RELEASE)));
            return 0;
        }
    talvo::app::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALVO"));
    QApplication::setApplicationVersion(talvo::app::VersionText(TALVO_CAD_RELEASE));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const QStringList drawings = app.arguments().mid(1);
    talvo::app::Program program(TALVO_CAD_RELEASE);
    // Closing the panel ends the program, whatever other window is left.
    QObject::connect(&program, &talvo::app::Program::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    program.planWindow().LockDrawings(true);
    program.Show(drawings);
    return app.exec();
}
