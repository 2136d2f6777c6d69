/*
 * Decides whether the media-key warning is due, words it, and runs the button, popover and message
 * box that present it. Permission and settings changes both lead to redraw(), which works out the
 * visibility again from the current values and closes a popover that no longer applies. The
 * popover's buttons lead either to the event-mode callback or to a new permission check. After
 * that check a refusal can show at once or arrive a little later as a change, and both paths end
 * in explain().
 */
#include "Orvane/Settings/AccessibilityNotice.h"

#include "OrvaneCore/SettingsViews.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <xcb/xcb.h>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// Sources are matched by name alone, so another entry with the same name would count as the app
// itself.
bool isOwn(const ExternalSourceSupport &source)
{
    return source.name == ExternalSourceSupport::orvane().name;
}

// Opens a short-lived connection to the display named by DISPLAY. xcb_connect does not return null
// on failure but an object carrying the error, so the error has to be asked for, and the object
// released in both cases.
bool displayReachable()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool reachable = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return reachable;
}

// SourceIn keeps the glyph's transparency and replaces its colour with the tint, so one symbol can
// be drawn in different colours. A symbol that gives a null icon skips the painting and leaves a
// button with its title alone.
QPushButton *popoverButton(const QString &title, const QString &symbol, const QColor &tint, QWidget *parent)
{
    QIcon icon = SymbolCatalogue::shared().image(symbol);
    if (!icon.isNull()) {
        QPixmap glyph = icon.pixmap(16, 16);
        QPainter p(&glyph);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(glyph.rect(), tint);
        p.end();
        icon = QIcon(glyph);
    }
    auto *button = new QPushButton(icon, title, parent);
    button->setFlat(true);
    return button;
}
} // namespace

// In the pair, first is the audio source and second the brightness source. One of them being the
// app's own is enough: with audio handled by another source and brightness by the app, a missing
// permission still shows the warning.
bool noticeShown(bool accessibilityGranted, const SourcePair &sources)
{
    return !accessibilityGranted && (isOwn(sources.second) || isOwn(sources.first));
}

QString noticeHeader(const SourcePair &sources)
{
    const bool audio = isOwn(sources.first), brightness = isOwn(sources.second);
    if (audio && brightness)
        return QStringLiteral("Audio, Brightness");
    if (audio)
        return QStringLiteral("Audio");
    return brightness ? QStringLiteral("Brightness") : QString();
}

// Wayland is tested before the display, because an X11 display can often be reached inside a
// Wayland session too; in the other order such a session could be told that another program holds
// the keys.
QString accessibilityRefusalReason(const QString &sessionType, bool reachable)
{
    if (sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return text("This session runs on Wayland, which does not let an app take the media keys for itself. Choose "
                    "\"System\" as the event mode, or log in to an X11 session.");
    if (!reachable)
        return text("No X11 display can be reached, so the media keys can't be taken. Choose \"System\" as the event "
                    "mode, or start Orvane in an X11 session.");
    return text("Another program holds the media keys (often the desktop's own media-key handler or a hotkey tool). "
                "Quit it or free the keys in its settings, then try again.");
}

QString accessibilityRefusalReason()
{
    QString session = qEnvironmentVariable("XDG_SESSION_TYPE");
    // An unset session type is taken as Wayland only if WAYLAND_DISPLAY is set and DISPLAY is not.
    // With both set the type stays empty, and the display probe picks between the other two
    // reasons.
    if (session.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("DISPLAY"))
        session = QStringLiteral("wayland");
    return accessibilityRefusalReason(session, displayReachable());
}

QIcon exclamationMarkImage(bool dark)
{
    constexpr int side = 18, scale = 2;
    QPixmap image(side * scale, side * scale);
    // The pixmap is 36 by 36 pixels, and the ratio of 2 lets the drawing below use coordinates
    // from 0 to 18. It has to be set before the painter starts, or the triangle would fill just
    // the top left quarter.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(side / 2.0, 1.5);
    triangle.lineTo(side - 1, side - 2);
    triangle.lineTo(1, side - 2);
    triangle.closeSubpath();
    QLinearGradient yellow(0, 0, 0, side);
    const QColor base = dark ? QColor(0xff, 0xcc, 0x00).darker(125) : QColor(0xff, 0xcc, 0x00);
    yellow.setColorAt(0, base.lighter(115));
    yellow.setColorAt(1, base);
    p.fillPath(triangle, yellow);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(side / 2.0, 6.5), QPointF(side / 2.0, 11));
    // A single point drawn with the round-capped pen, 2 wide, comes out as the round dot of the
    // mark.
    p.drawPoint(QPointF(side / 2.0, 13.8));
    return QIcon(image);
}

NoticeToolbarContent::NoticeToolbarContent(std::function<void()> openEventMode, PermissionsManager &permissions,
                                           Clock &clock, QWidget *parent)
    : QWidget(parent),
      m_openEventMode(std::move(openEventMode)),
      m_permissions(permissions),
      m_clock(clock),
      m_button(new QToolButton(this))
{
    setObjectName(QStringLiteral("NoticeToolbarContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button->setObjectName(QStringLiteral("accessibilityNotice"));
    m_button->setAutoRaise(true);
    m_button->setIconSize(QSize(18, 18));
    m_button->setToolTip(text("The Media Keys Could Not Be Taken"));
    connect(m_button, &QToolButton::clicked, this, &NoticeToolbarContent::togglePopover);
    layout->addWidget(m_button);
    m_granted = m_permissions.accessiblityGranted().changes().subscribe([this](bool) { redraw(); });
    m_changes = onSettingsChange(this, [this] { redraw(); });
    // The first state is drawn by hand, so the button does not wait for a change before it appears
    // or hides.
    redraw();
}

void NoticeToolbarContent::redraw()
{
    const bool shown = noticeShown(m_permissions.accessiblityGranted().get(), storedSources());
    m_button->setIcon(exclamationMarkImage(palette().color(QPalette::Window).lightness() < 128));
    setVisible(shown);
    // The popover is a window of its own, so hiding this widget does not hide it; it has to be
    // closed separately.
    if (!shown && m_popover)
        m_popover->close();
}

// A closed popover is hidden but not deleted, so the pointer alone does not tell whether it is
// showing.
QFrame *NoticeToolbarContent::popover() const
{
    return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr;
}

void NoticeToolbarContent::togglePopover()
{
    if (popover()) {
        m_popover->close();
        return;
    }
    // The hidden frame from the last opening is replaced, not shown again, because its feature
    // header was worked out from the sources stored when it was built.
    delete m_popover.data();
    m_popover = makePopover();
    m_popover->adjustSize();
    m_popover->move(m_button->mapToGlobal(QPoint(0, m_button->height())));
    m_popover->show();
}

QFrame *NoticeToolbarContent::makePopover()
{
    auto *frame = new QFrame(this, Qt::Popup);
    frame->setObjectName(QStringLiteral("noticePopover"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(frame);
    column->addWidget(FormSection::titled(text("The Media Keys Could Not Be Taken"), frame));
    auto *features = FormSection::titled(noticeHeader(storedSources()), frame);
    features->setObjectName(QStringLiteral("features"));
    auto *change = popoverButton(text("Change Event Mode"), QStringLiteral("command"), QColor(0x00, 0xc7, 0xbe), frame);
    change->setObjectName(QStringLiteral("changeEventMode"));
    connect(change, &QPushButton::clicked, this, &NoticeToolbarContent::changeEventMode);
    features->addRow(change);
    auto *grant = popoverButton(text("Take the Media Keys Again"), QStringLiteral("accessibility"),
                                QColor(0x00, 0x7a, 0xff), frame);
    grant->setObjectName(QStringLiteral("grantAccessibilityPermission"));
    connect(grant, &QPushButton::clicked, this, &NoticeToolbarContent::grantAccessibilityPermission);
    features->addRow(grant);
    column->addWidget(features);
    return frame;
}

void NoticeToolbarContent::changeEventMode()
{
    if (m_popover)
        m_popover->close();
    if (m_openEventMode)
        m_openEventMode();
}

// Asks again for the keys and explains a failure. If the answer is already negative the message
// opens at once. A positive answer may still be withdrawn, so changes are watched for the length
// of refusalWindow.
void NoticeToolbarContent::grantAccessibilityPermission()
{
    if (m_popover)
        m_popover->close();
    m_permissions.checkAccessibility(true);
    if (!m_permissions.accessiblityGranted().get()) {
        explain();
        return;
    }
    // The keys are taken again now; a refusal comes back as a new answer.
    m_watchRefusal = m_permissions.accessiblityGranted().changes().subscribe([this](bool granted) {
        if (granted)
            return;
        // The timer is dropped first, as the refusal it was limiting has arrived. Cancelling the
        // subscription here would end it from inside its own callback, so that step is handed to
        // the clock.
        m_refusalWindow = {};
        explain();
        m_clock.schedule(seconds(0), this, [this] { m_watchRefusal.cancel(); });
    });
    // Without this limit, losing the keys much later would open a message that no longer answers
    // the user's click.
    m_refusalWindow = m_clock.schedule(seconds(refusalWindow), this, [this] { m_watchRefusal.cancel(); });
}

void NoticeToolbarContent::explain()
{
    // One message at a time: a further refusal while it is open adds no second box. The reason is
    // worked out when the box is made.
    if (m_explanation)
        return;
    m_explanation = new QMessageBox(QMessageBox::Information, text("The Media Keys Could Not Be Taken"),
                                    accessibilityRefusalReason(), QMessageBox::Ok, this);
    m_explanation->setObjectName(QStringLiteral("refusalExplanation"));
    m_explanation->setAttribute(Qt::WA_DeleteOnClose);
    m_explanation->open();
}

} // namespace orvane
