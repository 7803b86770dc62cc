// Program entry: opens the main window on the drawings named on the command line.
#include <QApplication>
#include <QLabel>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    QLabel window(QStringLiteral("TALVO for AutoCAD %1\n%2")
                      .arg(TALVO_CAD_RELEASE)
                      .arg(files.join('\n')));
    window.setWindowTitle(QStringLiteral("TALVO"));
    window.resize(480, 200);
    window.show();
    return app.exec();
}
