/*
 * Builds the bug report dialog around one FeedbackForm: the widgets' signals write into it, and
 * refresh() sets the buttons and progress indicators from it. Attachments are kept only in the
 * form, and the attachments menu is built from it each time it opens. Create Mail marks the form
 * as sending and passes the report to LogStore::sendBugReport(), whose callback accepts the
 * dialog. refresh() uses widgets from more than one section, so it must not run before all
 * sections are made.
 */
#include "Orvane/Support/FeedbackView.h"

#include "Platform/Symbols/SymbolCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace orvane {

bool FeedbackForm::canCreateMail() const
{
    return !feedback.description.isEmpty() && !feedback.information.isEmpty() && !isSending;
}

void FeedbackForm::attach(const QStringList &paths)
{
    feedback.attachments << paths;
}

void FeedbackForm::removeAttachment(const QString &path)
{
    feedback.attachments.removeAll(path);
}

namespace {

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QProgressBar *spinner()
{
    auto *bar = new QProgressBar;
    // An empty range turns the bar into a busy indicator, as there is no progress to measure.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 8);
    bar->hide();
    return bar;
}

// The file kinds the picker offers.
QString fileFilter()
{
    return QObject::tr("Images, videos, text and archives (*.png *.jpg *.jpeg *.heic *.heif *.svg *.gif *.mp4 *.m4v "
                       "*.m4a *.mov *.avi *.mpg *.mpeg *.txt *.log *.zip)");
}

} // namespace

// The view has no parent yet; whoever puts it into a window takes it over.
QWidget *FeedbackView::embedded()
{
    auto *view = new FeedbackView;
    // QDialog makes itself a window by default. Plain widget flags let it sit inside another
    // widget.
    view->setWindowFlags(Qt::Widget);
    // The surrounding window is not known yet, so it is looked up when the dialog finishes, by
    // accept or reject. A view that is its own window has nothing further to close.
    connect(view, &QDialog::finished, view, [view] {
        if (QWidget *sheet = view->window(); sheet != view)
            sheet->close();
    });
    return view;
}

// The composer is kept by reference and has to outlive the dialog; the folders are the dialog's
// own copy.
FeedbackView::FeedbackView(MailComposer &composer, LogStore::Folders folders, QWidget *parent)
    : QDialog(parent), m_composer(composer), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("FeedbackView"));
    setWindowTitle(tr("Feedback"));
    setMaximumWidth(500);
    setMinimumHeight(550);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeFeedbackSection());
    layout->addWidget(makeIssueSection(), 1);
    layout->addWidget(makeButtonRow());
    layout->addWidget(
        caption(QStringLiteral("You may receive follow-up questions or status updates in your mailbox.")));
    // Title and issue are still empty, so this first call turns Create Mail off.
    refresh();
}

QWidget *FeedbackView::makeFeedbackSection()
{
    auto *box = new QGroupBox(tr("Feedback"));
    auto *form = new QFormLayout(box);
    m_title = new QLineEdit;
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_form.feedback.description = text;
        refresh();
    });
    form->addRow(tr("Title"), m_title);

    m_category = new QComboBox;
    // The rows follow allCategories, because the handler below uses the row number as an index
    // into that array. They are added before connecting, so filling the picker does not call the
    // handler.
    for (Feedback::Category c : Feedback::allCategories)
        m_category->addItem(Feedback::displayName(c));
    // The index is -1 when nothing is selected. Cast to size_t that would be a huge number, so it
    // is raised to 0, the first category.
    connect(m_category, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_form.feedback.category = Feedback::allCategories[std::size_t(std::max(index, 0))]; });
    form->addRow(tr("Category"), m_category);

    auto *attachRow = new QHBoxLayout;
    m_attachLog = new QCheckBox(tr("Attach Log"));
    // This has to agree with the default of shouldAttachLog, since the handler is connected
    // afterwards and does not see it.
    m_attachLog->setChecked(true);
    connect(m_attachLog, &QCheckBox::toggled, this, [this](bool on) { m_form.feedback.shouldAttachLog = on; });
    m_attachLogProgress = spinner();
    m_generating = new QLabel(tr("Generating log..."));
    m_generating->hide();
    attachRow->addWidget(m_attachLog);
    attachRow->addStretch();
    attachRow->addWidget(m_attachLogProgress);
    attachRow->addWidget(m_generating);
    form->addRow(attachRow);

    m_logType = new QComboBox;
    m_logType->addItems({tr("Basic"), tr("Full")});
    // Row 1 is "Full", so the order of the two items above matters. The choice has no effect when
    // no log is attached.
    connect(m_logType, &QComboBox::currentIndexChanged, this, [this](int index) { m_form.generateFullLog = index == 1; });
    form->addRow(tr("Log Type"), m_logType);
    form->addRow(caption(tr("Choose full if you experienced an unexpected termination. Otherwise, choose basic.")));
    return box;
}

QWidget *FeedbackView::makeIssueSection()
{
    auto *box = new QGroupBox(tr("Describe the issue"));
    auto *layout = new QVBoxLayout(box);
    m_issue = new QPlainTextEdit;
    m_issue->setPlaceholderText(tr("Issue"));
    // Room for ten lines in the field's font: a line spacing of 17 gives a minimum height of 170.
    m_issue->setMinimumHeight(10 * m_issue->fontMetrics().lineSpacing());
    connect(m_issue, &QPlainTextEdit::textChanged, this, [this] {
        m_form.feedback.information = m_issue->toPlainText();
        refresh();
    });
    layout->addWidget(m_issue);
    return box;
}

QWidget *FeedbackView::makeButtonRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *attachFiles = new QPushButton(tr("Attach Files"));
    // In a dialog, a focused push button with auto-default on takes over the Enter key. Turning it
    // off on the other buttons keeps Enter for Create Mail.
    attachFiles->setAutoDefault(false);
    connect(attachFiles, &QPushButton::clicked, this, &FeedbackView::pickFiles);
    const QIcon info = SymbolCatalogue::shared().image(QStringLiteral("info"));
    // A picture, or where none can be drawn, words.
    m_info = new QPushButton(info, info.isNull() ? tr("Attached Files") : QString());
    m_info->setToolTip(tr("Attached Files"));
    m_info->setFlat(true);
    m_info->setAutoDefault(false);
    connect(m_info, &QPushButton::clicked, this, &FeedbackView::showAttachments);
    m_sendProgress = spinner();
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_createMail = new QPushButton(tr("Create Mail"));
    m_createMail->setDefault(true);
    connect(m_createMail, &QPushButton::clicked, this, &FeedbackView::createMail);
    layout->addWidget(attachFiles);
    layout->addWidget(m_info);
    layout->addStretch();
    layout->addWidget(m_sendProgress);
    layout->addWidget(m_cancel);
    layout->addWidget(m_createMail);
    return row;
}

// Has to be called after each change to the title, the issue text or isSending, the values
// canCreateMail() and canCancel() depend on.
void FeedbackView::refresh()
{
    m_createMail->setEnabled(m_form.canCreateMail());
    m_cancel->setEnabled(m_form.canCancel());
    // The casts give the list one element type, as the pointers are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(m_generating), static_cast<QWidget *>(m_attachLogProgress),
                       static_cast<QWidget *>(m_sendProgress)})
        w->setVisible(m_form.isSending);
}

// No refresh() is needed, since attachments do not decide whether a mail can be created.
void FeedbackView::attach(const QStringList &paths)
{
    m_form.attach(paths);
}

void FeedbackView::removeAttachment(const QString &path)
{
    m_form.removeAttachment(path);
}

QStringList FeedbackView::attachmentRows() const
{
    // The placeholder is itself a row, so a result of one row does not prove that a file is
    // attached; form() tells.
    if (m_form.feedback.attachments.isEmpty())
        return {tr("No Attached Files")};
    QStringList rows;
    for (const QString &path : m_form.feedback.attachments)
        rows << QFileInfo(path).fileName();
    return rows;
}

void FeedbackView::pickFiles()
{
    // A cancelled or failed pick gives no files and changes nothing.
    attach(QFileDialog::getOpenFileNames(this, tr("Attach Files"), QString(), fileFilter()));
}

void FeedbackView::showAttachments()
{
    QMenu popover(this);
    popover.setFixedWidth(250);
    if (m_form.feedback.attachments.isEmpty()) {
        popover.addSection(tr("No Attached Files"));
    } else {
        popover.addSection(tr("Attached Files"));
        for (const QString &path : m_form.feedback.attachments) {
            // Only the file name is shown, so files of the same name from different folders look
            // alike here.
            QAction *remove = popover.addAction(SymbolCatalogue::shared().image(QStringLiteral("xmark.circle.fill")),
                                                QFileInfo(path).fileName());
            // Choosing a row removes that file. The action holds its own copy of the path, because
            // the removal changes the list the loop refers to.
            connect(remove, &QAction::triggered, this, [this, path] { removeAttachment(path); });
        }
    }
    // exec() returns only when the menu has closed, so the menu can live on the stack.
    popover.exec(m_info->mapToGlobal(m_info->rect().bottomLeft()));
}

void FeedbackView::createMail()
{
    // This method is public and can be called without the button, so the rule is checked here too.
    if (!m_form.canCreateMail())
        return;
    // Set before the report is handed over, so that a second call while the log is being made
    // stops at the check above.
    m_form.isSending = true;
    refresh();
    // The dialog is passed as the context of the callback, which ties the callback to the dialog's
    // thread and lifetime.
    LogStore::sendBugReport(
        m_form.feedback, m_form.generateFullLog, this, [this] { accept(); }, m_composer, m_folders);
}

} // namespace orvane
