/*
 * Builds the settings page that shows the version, the update controls, the feedback button and
 * the quit button. The constructor does all the layout and reads the starting values; after that,
 * clicks and toggles go straight to the updater, and the updater's can-check value comes back
 * through a subscription that enables the check button. The form factory lives in a static of this
 * file and has to be registered before the page is built, because the feedback button's enabled
 * state is read from it once.
 */
#include "Orvane/Settings/AboutSettingsView.h"

#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/SettingsViews.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// Returns a reference to one shared slot, which setFeedbackForm fills and the page reads. The
// static is created on first use, so registering a form does not depend on the order in which
// static objects are set up.
FeedbackFormFactory &feedbackForm()
{
    static FeedbackFormFactory factory;
    return factory;
}
} // namespace

QString aboutCaption(const std::optional<QString> &shortVersion, const std::optional<QString> &buildVersion)
{
    // Both parts go into a single arg() call, so a "%2" inside the first part would not be
    // replaced by the second. With "3.7.0" and no build the result is "Current version: 3.7.0
    // build ", with the trailing space kept.
    return text("Current version: %1 build %2").arg(shortVersion.value_or(QString()), buildVersion.value_or(QString()));
}

void setFeedbackForm(FeedbackFormFactory factory)
{
    feedbackForm() = std::move(factory);
}

AboutSettingsView::AboutSettingsView(UpdaterViewModel &updater, QWidget *parent)
    : QWidget(parent),
      m_updater(updater),
      m_caption(captionLabel(aboutCaption(Bundle::main().shortVersion(), Bundle::main().buildVersion()))),
      m_checkNow(new QPushButton(text("Check Now"))),
      m_automatic(new QCheckBox(text("Check for updates automatically"))),
      m_sendFeedback(new QPushButton(text("Send Feedback"))),
      m_quit(new QPushButton(text("Quit Orvane")))
{
    setObjectName(QStringLiteral("AboutSettingsView"));
    auto *form = new SettingsForm;

    auto *header = new QWidget;
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    m_caption->setObjectName(QStringLiteral("versionCaption"));
    auto *titleStack = new QVBoxLayout;
    titleStack->setSpacing(0);
    titleStack->addWidget(sectionTitle(text("Updates"), header));
    titleStack->addWidget(m_caption);
    headerLine->addLayout(titleStack, 1);
    m_checkNow->setObjectName(QStringLiteral("checkNow"));
    m_checkNow->setFlat(true);
    m_checkNow->setCursor(Qt::PointingHandCursor);
    // The tooltip only explains a missing feed; the subscription at the end of the constructor
    // decides whether the button can be pressed.
    if (!UpdaterViewModel::configuredFeed())
        m_checkNow->setToolTip(text("This build has no release feed to check"));
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    headerLine->addWidget(m_checkNow);
    auto *updates = new FormSection(header);
    m_automatic->setObjectName(QStringLiteral("automaticallyChecksForUpdates"));
    // The box is set before its signal is connected, so showing the current choice does not write
    // it back to the updater.
    m_automatic->setChecked(m_updater.automaticallyChecksForUpdates());
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) { m_updater.setAutomaticallyChecksForUpdates(on); });
    updates->addRow(m_automatic);
    form->addSection(updates);

    auto *feedback = FormSection::titled(text("Feedback"));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(captionLabel(text("Sending feedback will create an email for you with the correct formatting and "
                                      "with a log file attached. You can review the email before sending it."),
                                 row),
                    1);
    m_sendFeedback->setObjectName(QStringLiteral("sendFeedback"));
    translucentButton(m_sendFeedback);
    m_sendFeedback->setEnabled(bool(feedbackForm()));
    connect(m_sendFeedback, &QPushButton::clicked, this, &AboutSettingsView::toggleFeedback);
    line->addWidget(m_sendFeedback);
    feedback->addRow(row);
    form->addSection(feedback);

    // Quitting is in the tray's menu, and the tray may have no host here, or
    // the icon may be hidden: the page offers it too.
    auto *quitRow = new QWidget;
    auto *quitLine = new QHBoxLayout(quitRow);
    quitLine->setContentsMargins(0, 0, 0, 0);
    quitLine->addStretch(1);
    m_quit->setObjectName(QStringLiteral("quitOrvane"));
    connect(m_quit, &QPushButton::clicked, this, [] { AppActions::quit(); });
    quitLine->addWidget(m_quit);
    auto *quitSection = new FormSection;
    quitSection->addRow(quitRow);
    form->addSection(quitSection);
    form->addStretch();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 8, 16, 16);
    page->addWidget(form);
    m_canCheck = m_updater.canCheckForUpdates().values().subscribe([this](bool can) { m_checkNow->setEnabled(can); });
}

// One button both opens and closes the sheet. The QPointer becomes null when the closed dialog is
// deleted, which happens later in the event loop, so showFeedback() can still be true just after
// close().
void AboutSettingsView::toggleFeedback()
{
    if (m_feedback) {
        m_feedback->close();
        return;
    }
    if (!feedbackForm())
        return;
    // A sheet: a dialog over the settings window that the form closes.
    m_feedback = new QDialog(window());
    m_feedback->setObjectName(QStringLiteral("feedbackSheet"));
    m_feedback->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_feedback);
    // The factory is called for each opening, so a sheet starts with the form it returns then.
    // Adding the form to the layout makes it a child of the dialog, and it is deleted together
    // with the sheet.
    QWidget *form = feedbackForm()();
    layout->addWidget(form);
    m_feedback->setWindowTitle(form->windowTitle().isEmpty() ? text("Send Feedback") : form->windowTitle());
    // The form closes itself by closing its window: the sheet.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() makes the sheet modal to its parent window and returns at once, so nothing here waits
    // for the form.
    m_feedback->open();
}

} // namespace orvane
