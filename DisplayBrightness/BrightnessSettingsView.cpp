#include "DisplayBrightness/BrightnessSettingsView.h"

#include "DisplayBrightness/BrightnessSettings.h"
#include "OrvaneCore/SettingsTab.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvane {

namespace {
// A caption that opens a navigation destination when clicked.
class NavigationLink : public QLabel {
public:
    NavigationLink(const QString &text, Router destination) : m_destination(destination)
    {
        setText(text);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        setFont(f);
        setForegroundRole(QPalette::PlaceholderText);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()))
            navigate(this, m_destination);
    }

private:
    Router m_destination;
};
} // namespace

QString BrightnessSettingsView::eventModeNote()
{
    return QCoreApplication::translate(
        "DisplayBrightness",
        "Orvane can only control displays that are supported natively.\nTo enable support for third "
        "party monitors, Orvane offers compatibility with Lunar and BetterDisplay. To enable this "
        "feature, go to event mode settings.");
}

BrightnessSettingsView::BrightnessSettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BrightnessSettingsView"));
    auto *note = new FormSection;
    m_link = new NavigationLink(eventModeNote(), Router::eventMode);
    m_link->setObjectName(QStringLiteral("eventModeLink"));
    note->addRow(m_link);
    m_tab = new SettingsTab(BarHUDKind::brightness, keyBinding(Keys::brightnessEnabled()),
                            keyBinding(Keys::brightnessDisplayPosition()), note, this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_tab);
}

} // namespace orvane
