// Renders the app's SVG icon into the icon theme's PNG sizes:
//   RenderIcon <icon.svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/<icon name>.png for each size.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Returns false if the folder cannot be made or the PNG cannot be saved.
bool render(QSvgRenderer &svg, int size, const QString &path)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels, which would show wherever the drawing leaves gaps.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    // Finishes the drawing before the image is saved.
    painter.end();
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: RenderIcon <icon.svg> <output folder> <size>...\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer svg(source);
    if (!svg.isValid()) {
        std::fprintf(stderr, "RenderIcon: %s is no readable SVG\n", argv[1]);
        return 1;
    }
    // Only the last suffix is cut: a.b.svg gives a.b.
    const QString name = QFileInfo(source).completeBaseName();
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        // Both %2 marks take the size, so 48 gives 48x48.
        const QString path
            = QStringLiteral("%1/%2x%2/apps/%3.png").arg(QString::fromLocal8Bit(argv[2])).arg(size).arg(name);
        // The tests run left to right, so render sees only sizes from 1 to 1024. The first failure
        // ends the run, and icons already written stay.
        if (!ok || size <= 0 || size > 1024 || !render(svg, size, path)) {
            std::fprintf(stderr, "RenderIcon: cannot write the %s pixel icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
