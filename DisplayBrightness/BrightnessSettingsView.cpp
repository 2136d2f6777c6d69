/*
 * Builds the settings page for the brightness HUD and keeps its availability note current. The
 * constructor places the note and the event-mode link in a form section, hands that section to the
 * shared settings tab together with the two key bindings, and fills the note once. From then on,
 * changes in the brightness layer's reach or in the screen setup call refreshAvailability(), which
 * asks whether some display can change and, if none can, turns the layer's obstacles into advice.
 */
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
        // Relative to the inherited font, so the caption follows the desktop's text size: 10
        // points become 8.5.
        f.setPointSizeF(f.pointSizeF() * 0.85);
        setFont(f);
        setForegroundRole(QPalette::PlaceholderText);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // As with a button, a click counts only if the mouse is released over the label; dragging
        // off it first cancels the click.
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

namespace {
// Uses the same translation context as eventModeNote(), so the page's strings are looked up in one
// place. The lookup runs at each call and follows the translator installed at that time.
QString text(const char *english)
{
    return QCoreApplication::translate("DisplayBrightness", english);
}

QString advice(BrightnessObstacle obstacle)
{
    // There is no default label, so a compiler that checks enum switches can point out an obstacle
    // added without advice.
    switch (obstacle) {
    case BrightnessObstacle::noBacklight:
        return text("This computer has no backlight that Linux can set (/sys/class/backlight is empty).");
    case BrightnessObstacle::backlightNotWritable:
        return text("The backlight can't be set: logind does not run, and its brightness file in "
                    "/sys/class/backlight is not yours to write. A udev rule can give the video group write "
                    "access to that file; then add yourself to the group (sudo usermod -aG video $USER) and log in "
                    "again.");
    case BrightnessObstacle::noI2cDevices:
        return text("External monitors are reached over DDC/CI through /dev/i2c-*, which the i2c-dev kernel module "
                    "provides. Load it with sudo modprobe i2c-dev, and have it load at every start by adding the line "
                    "i2c-dev to /etc/modules-load.d/i2c-dev.conf.");
    case BrightnessObstacle::i2cNotPermitted:
        return text("You may not use the I2C devices (/dev/i2c-*) that reach external monitors. Installing ddcutil "
                    "adds a udev rule that gives them to the logged-in user; otherwise add yourself to the i2c group "
                    "(sudo usermod -aG i2c $USER) and log in again.");
    case BrightnessObstacle::noDdcLibrary:
        return text("External monitors are reached over DDC/CI through libddcutil, which is not installed: install "
                    "the libddcutil4 or libddcutil5 package.");
    case BrightnessObstacle::monitorsSilent:
        return text("The external monitors do not answer on DDC/CI: turn DDC/CI on in the monitor's own menu.");
    }
    // Reached only by a value outside the listed obstacles, which gets an empty text.
    return {};
}
} // namespace

QString BrightnessSettingsView::unavailableText(const QList<BrightnessObstacle> &obstacles)
{
    // The general explanation always leads, so the text is never empty, even when no obstacle is
    // given.
    QStringList lines{text("No display's brightness can be changed here, so the brightness keys are left to the "
                           "desktop. Orvane takes them as soon as a display can be changed.")};
    // Repeats are recognised by their text: the same obstacle listed twice gives the explanation
    // and one paragraph of advice, in the order of first appearance.
    for (BrightnessObstacle o : obstacles)
        if (!lines.contains(advice(o)))
            lines << advice(o);
    return lines.join(QStringLiteral("\n\n"));
}

BrightnessSettingsView::BrightnessSettingsView(QWidget *parent, ScreenBrightness &brightness, ScreenProvider &screens)
    : QWidget(parent), m_brightness(brightness), m_screens(screens)
{
    setObjectName(QStringLiteral("BrightnessSettingsView"));
    auto *note = new FormSection;
    m_unavailable = new QLabel;
    m_unavailable->setObjectName(QStringLiteral("unavailableNote"));
    m_unavailable->setWordWrap(true);
    // Lets the user copy the commands that the advice contains.
    m_unavailable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->addRow(m_unavailable);
    m_link = new NavigationLink(eventModeNote(), Router::eventMode);
    m_link->setObjectName(QStringLiteral("eventModeLink"));
    note->addRow(m_link);
    // Comes after the note's rows, since the tab takes the finished section in its constructor.
    m_tab = new SettingsTab(BarHUDKind::brightness, keyBinding(Keys::brightnessEnabled()),
                            keyBinding(Keys::brightnessDisplayPosition()), note, this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_tab);
    // Fills the note for the current state; the subscriptions below take care of later changes. It
    // needs m_unavailable to exist.
    refreshAvailability();
    // Capturing this relies on both subscriptions being members: they are dropped with the view,
    // so no callback outlasts it.
    m_reach = m_brightness.reachChanges().subscribe([this](std::monostate) { refreshAvailability(); });
    // Screens are followed as well, because the answer depends on which ones are connected and not
    // just on the brightness layer.
    m_reconfigurations
        = m_screens.reconfigurations().subscribe([this](const DisplayReconfiguration &) { refreshAvailability(); });
}

void BrightnessSettingsView::refreshAvailability()
{
    const bool none = !anyDisplayCanChange(m_brightness, m_screens);
    // Once a display can change, the old advice is emptied as well as hidden, so unavailableNote()
    // doesn't keep an outdated text.
    m_unavailable->setText(none ? unavailableText(m_brightness.obstacles()) : QString());
    m_unavailable->setVisible(none);
}

} // namespace orvane
