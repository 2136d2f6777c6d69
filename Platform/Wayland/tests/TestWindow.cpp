// A window of the compositor's with the app id it is given, for the tests
// of what the compositor tells about its windows:
//   orvane-test-window APP_ID
// Runs until it is ended.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {
class Window : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x30, 0x80, 0xc0));
    }
};
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-test-window APP_ID\n");
        return 2;
    }
    // Qt names the Wayland toplevel's app id after the desktop file name.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    QGuiApplication app(argc, argv);
    Window window;
    window.resize(320, 200);
    window.setTitle(QString::fromLocal8Bit(argv[1]));
    window.show();
    return app.exec();
}
