// Owns the session-bus name given as its argument until it is stopped.
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || !QDBusConnection::sessionBus().registerService(QString::fromUtf8(argv[1]))) {
        std::fprintf(stderr, "bus-app: cannot own the name\n");
        return 2;
    }
    return app.exec();
}
