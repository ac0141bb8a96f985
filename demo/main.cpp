// tolvane-demo: opens the launcher and runs until it is closed.
#include "frmMain.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt reports a display it cannot open with warnings, then a fatal message and
// an abort. While the application object is being created, keep the first
// complaint and turn the fatal message into one line and a plain exit.
std::string g_startupReason;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (g_startupReason.empty()) {
        g_startupReason = message.section(QLatin1Char('\n'), 0, 0).toStdString();
    }
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tolvane-demo: cannot open a window: %s\n", g_startupReason.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        std::fputs("tolvane-demo: no display: start it from a desktop session\n", stderr);
        return EXIT_FAILURE;
    }

    const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);

    QApplication::setWindowIcon(tolvane::demo::DemoIcon());
    tolvane::demo::frmMain launcher;
    launcher.show();
    return app.exec();
}
