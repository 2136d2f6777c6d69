#pragma once

#include "Orvane/Support/Feedback.h"
#include "Orvane/Support/LogStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace orvane {

// The form's rules, apart from its widgets.
struct FeedbackForm {
    Feedback feedback;
    bool isSending = false;
    bool generateFullLog = false;

    // A title and an issue text (spaces count), and not already sending.
    bool canCreateMail() const;
    bool canCancel() const { return !isSending; }
    // Picked files join the end of the list, repeats included.
    void attach(const QStringList &paths);
    // Every entry equal to path goes.
    void removeAttachment(const QString &path);
};

// The bug-report sheet: title, category, whether and which log to attach,
// the issue text and files. "Create Mail" hands the report to
// LogStore::sendBugReport and closes once the mail is handed over; while
// the log is made both buttons are off and "Generating log..." shows.
class FeedbackView : public QDialog {
    Q_OBJECT
public:
    explicit FeedbackView(MailComposer &composer = MailComposer::shared(),
                          LogStore::Folders folders = LogStore::defaultFolders(), QWidget *parent = nullptr);

    // The form as the content of a sheet another window makes: finishing it
    // closes that window.
    static QWidget *embedded();

    const FeedbackForm &form() const { return m_form; }

    QLineEdit *titleField() const { return m_title; }
    QComboBox *categoryPicker() const { return m_category; }
    QCheckBox *attachLogToggle() const { return m_attachLog; }
    QComboBox *logTypePicker() const { return m_logType; }
    QPlainTextEdit *issueField() const { return m_issue; }
    // The attachments button, showing the "info" symbol.
    QPushButton *attachmentsButton() const { return m_info; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *createMailButton() const { return m_createMail; }
    QLabel *generatingLabel() const { return m_generating; }

    void attach(const QStringList &paths);
    void removeAttachment(const QString &path);
    // The popover's rows (file names), or its "No Attached Files" text.
    QStringList attachmentRows() const;
    void createMail();

private:
    QWidget *makeFeedbackSection();
    QWidget *makeIssueSection();
    QWidget *makeButtonRow();
    void pickFiles();
    void showAttachments();
    void refresh();

    MailComposer &m_composer;
    LogStore::Folders m_folders;
    FeedbackForm m_form;
    QLineEdit *m_title = nullptr;
    QComboBox *m_category = nullptr;
    QCheckBox *m_attachLog = nullptr;
    QLabel *m_generating = nullptr;
    QProgressBar *m_attachLogProgress = nullptr;
    QComboBox *m_logType = nullptr;
    QPlainTextEdit *m_issue = nullptr;
    QPushButton *m_info = nullptr;
    QProgressBar *m_sendProgress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_createMail = nullptr;
};

} // namespace orvane
