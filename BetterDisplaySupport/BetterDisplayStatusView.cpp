/*
 * Builds a widget that stacks the app's running status over a note in small, dimmed text. The
 * constructor derives the note's font and colour from the widget's own font and palette.
 */
#include "BetterDisplaySupport/BetterDisplayStatusView.h"

#include "BetterDisplaySupport/BetterDisplaySupport.h"
#include "OrvaneCore/AppStatusView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

BetterDisplayStatusView::BetterDisplayStatusView(QWidget *parent, Workspace &workspace)
    : QWidget(parent),
      m_status(new AppStatusView(
          BetterDisplaySupport::bundleIdentifier(), QStringLiteral("BetterDisplay"), [](bool) {}, this, workspace)),
      m_note(new QLabel(noteText(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_status);
    layout->addWidget(m_note);
    // Plain text keeps the note's line breaks, which rich text would fold into spaces.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(captionFont(font()));
    // palette() gives a value to copy, so the change takes effect only once it is set back on the
    // label.
    QPalette p = m_note->palette();
    p.setColor(QPalette::WindowText, secondaryColor(palette()));
    m_note->setPalette(p);
}

// The arrows are put in after the lookup, so a translation may keep the entity too.
QString BetterDisplayStatusView::noteText()
{
    // The text's key writes the arrows as HTML entities; a plain-text label
    // would show them as typed.
    return QCoreApplication::translate("BetterDisplaySupport",
                                       "Note: Orvane will change the following BetterDisplay settings to enable "
                                       "compatibility:\n"
                                       "- Application &rarr; Dispatch OSD Notifications (On)\n"
                                       "- Keyboard &rarr; Show brightness, volume, mute OSD (Off)\n"
                                       "- Keyboard &rarr; Show custom OSD icons (Off)")
        .replace(QStringLiteral("&rarr;"), QStringLiteral("\u2192"));
}

QFont BetterDisplayStatusView::captionFont(const QFont &body)
{
    // Caption to body as 10 to 13 points.
    QFont caption = body;
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead. A
    // body of 13 points gives 10; one of 16 pixels gives 160 / 13 = 12 in whole numbers. The floor
    // of 1 is there because Qt refuses a pixel size of 0.
    if (body.pointSizeF() > 0)
        caption.setPointSizeF(body.pointSizeF() * 10.0 / 13.0);
    else
        caption.setPixelSize(qMax(1, body.pixelSize() * 10 / 13));
    return caption;
}

QColor BetterDisplayStatusView::secondaryColor(const QPalette &palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.5f);
    return c;
}

} // namespace orvane
