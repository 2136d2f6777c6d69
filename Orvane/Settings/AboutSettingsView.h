#pragma once

#include "Async/Subscription.h"
#include "Orvane/Support/Updater.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
#include <QDialog>
class QLabel;
class QPushButton;

namespace orvane {

// "Current version: 3.7.0 build 142": nothing else between the parts, and a
// missing part is empty.
QString aboutCaption(const std::optional<QString> &shortVersion, const std::optional<QString> &buildVersion);

// The feedback form the About page opens in a sheet; it closes itself (its
// window's close). Registered by whoever builds the form; while none is, the
// button is disabled.
using FeedbackFormFactory = std::function<QWidget *()>;
void setFeedbackForm(FeedbackFormFactory factory);

// The About page: the version with "Check Now" (while the updater can
// check) and "Check for updates automatically", and "Send Feedback", which
// opens the feedback form over the settings window.
class AboutSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettingsView(UpdaterViewModel &updater = UpdaterViewModel::shared(), QWidget *parent = nullptr);

    QLabel *caption() const { return m_caption; }
    QPushButton *checkNow() const { return m_checkNow; }
    QCheckBox *automaticChecks() const { return m_automatic; }
    QPushButton *sendFeedback() const { return m_sendFeedback; }
    QPushButton *quitButton() const { return m_quit; }
    bool showFeedback() const { return bool(m_feedback); }
    QDialog *feedbackSheet() const { return m_feedback; }

private:
    void toggleFeedback();

    UpdaterViewModel &m_updater;
    QLabel *m_caption;
    QPushButton *m_checkNow;
    QCheckBox *m_automatic;
    QPushButton *m_sendFeedback;
    QPushButton *m_quit;
    QPointer<QDialog> m_feedback;
    Subscription m_canCheck;
};

} // namespace orvane
