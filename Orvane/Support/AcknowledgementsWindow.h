#pragma once

#include "Async/Clock.h"

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace orvane {

// The open-source packages the app acknowledges, each with its home page
// and, where given, its licence text; read from the app's resource
// ":/Orvane/Acknowledgements.json" (an array of {"name", "link", "license"?}).
// There is at most one window ("AcknowledgementsWindow"). Showing a licence
// widens the window by 200 points on each side to 800; hiding it narrows the
// window back to 400 points 0.4 s later.
class AcknowledgementsWindow : public QWidget {
    Q_OBJECT
public:
    struct AckInfo {
        QString name;
        QString link;
        std::optional<QString> license;
        bool operator==(const AckInfo &) const = default;
    };

    // Brings the window forward, or makes it.
    static AcknowledgementsWindow *show(Clock &clock = Clock::main());
    // Closes it; nothing when there is none.
    static void close();
    static AcknowledgementsWindow *find();

    // The entries of a JSON array; any error gives none at all.
    static std::vector<AckInfo> decode(const QByteArray &json);
    static std::vector<AckInfo> load();

    // The window's frame when a licence opens, and when it closes.
    static QRect openedFrame(const QRect &frame);
    static QRect closedFrame(const QRect &frame);

    const std::vector<AckInfo> &acknowledgements() const { return m_acknowledgements; }
    const std::optional<AckInfo> &currentOpen() const { return m_currentOpen; }
    QString shownLicense() const;
    // The licence button of an entry: opens its licence, or closes it.
    void toggleLicense(const AckInfo &info);

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit AcknowledgementsWindow(Clock &clock);
    void rebuildRows();
    void collapseLater();

    Clock &m_clock;
    std::vector<AckInfo> m_acknowledgements;
    std::optional<AckInfo> m_currentOpen;
    QWidget *m_rows = nullptr;
    QLabel *m_license = nullptr;
    QScrollArea *m_licenseColumn = nullptr;
    ScopedTask m_collapse;
};

} // namespace orvane
