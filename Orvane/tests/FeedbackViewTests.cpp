/*
 * Checks the feedback form at two levels: as plain state in FeedbackForm, and as a dialog driven
 * through its widgets in FeedbackView. The form tests set fields directly and read back the two
 * button rules and the attachment list. The view tests type, toggle and pick as a user would, then
 * read the form, the buttons or the message that reaches the recording composer. That composer
 * stands in for the mail program, so a finished report can be inspected in memory.
 */
#include "Orvane/Support/FeedbackView.h"
#include "Platform/MailComposer/tests/RecordingMailComposer.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct EnableCase {
    QString title;
    QString issue;
    bool isSending;
    bool canCreate;
};

TEST(FeedbackForm, CreateMailNeedsATitleAndAnIssueAndNoSendInProgress)
{
    // Only emptiness counts, since text is not trimmed: a single space in both fields still allows
    // a mail, while "t" and "i" during a send do not.
    const EnableCase cases[] = {
        {"", "", false, false},  {"t", "", false, false}, {"", "i", false, false},
        {"t", "i", false, true}, {" ", " ", false, true}, {"t", "i", true, false},
    };
    for (const EnableCase &c : cases) {
        FeedbackForm form;
        // The title is kept in description and the issue text in information.
        form.feedback.description = c.title;
        form.feedback.information = c.issue;
        form.isSending = c.isSending;
        EXPECT_EQ(form.canCreateMail(), c.canCreate) << c.title.toStdString() << "|" << c.issue.toStdString();
        EXPECT_EQ(form.canCancel(), !c.isSending);
    }
}

TEST(FeedbackForm, AttachingKeepsRepeatsAndRemovingTakesEveryEqualEntry)
{
    FeedbackForm form;
    form.attach({"/a.png", "/b.txt"});
    form.attach({"/a.png"});
    EXPECT_EQ(form.feedback.attachments, QStringList({"/a.png", "/b.txt", "/a.png"}));
    // One call drops both copies of "/a.png", the first and the third entry, leaving "/b.txt".
    form.removeAttachment("/a.png");
    EXPECT_EQ(form.feedback.attachments, QStringList{"/b.txt"});
    form.attach({});
    form.removeAttachment("/not-there");
    EXPECT_EQ(form.feedback.attachments, QStringList{"/b.txt"});
}

class FeedbackViewTest : public ::testing::Test {
protected:
    // Declared before view, as is composer, because members are built in this order and view takes
    // both in its initializer; they also outlive it on destruction.
    QTemporaryDir dir;
    test::RecordingMailComposer composer;
    FeedbackView view{composer, LogStore::Folders{dir.path() + "/logs", dir.path() + "/bug-reports"}};
};

TEST_F(FeedbackViewTest, TheFormStartsEmptyAndTheButtonsFollowTheFields)
{
    EXPECT_FALSE(view.createMailButton()->isEnabled());
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    EXPECT_TRUE(view.attachLogToggle()->isChecked());
    EXPECT_EQ(view.categoryPicker()->count(), 7);
    EXPECT_EQ(view.logTypePicker()->currentText(), "Basic");
    QTest::keyClicks(view.titleField(), "Crash");
    EXPECT_FALSE(view.createMailButton()->isEnabled());
    view.issueField()->setPlainText("It stops");
    EXPECT_TRUE(view.createMailButton()->isEnabled());
    view.titleField()->clear();
    EXPECT_FALSE(view.createMailButton()->isEnabled());
}

TEST_F(FeedbackViewTest, ReturnInTheIssueFieldStartsANewLine)
{
    view.show();
    view.issueField()->setFocus();
    QTest::keyClicks(view.issueField(), "one");
    QTest::keyClick(view.issueField(), Qt::Key_Return);
    QTest::keyClicks(view.issueField(), "two");
    EXPECT_EQ(view.form().feedback.information, "one\ntwo");
    EXPECT_TRUE(view.isVisible()) << "Return does not send";
}

TEST_F(FeedbackViewTest, ThePopoverListsTheAttachmentsOrSaysThereAreNone)
{
    EXPECT_EQ(view.attachmentRows(), QStringList{"No Attached Files"});
    // Rows show file names only, so two different paths look alike, yet removal goes by full path:
    // the first call takes both "/x/a.png" entries, the second the remaining one.
    view.attach({"/x/a.png", "/y/a.png", "/x/a.png"});
    EXPECT_EQ(view.attachmentRows(), QStringList({"a.png", "a.png", "a.png"}));
    view.removeAttachment("/x/a.png");
    view.removeAttachment("/y/a.png");
    EXPECT_EQ(view.attachmentRows(), QStringList{"No Attached Files"});
}

TEST_F(FeedbackViewTest, CreateMailShowsProgressHandsTheReportOverAndCloses)
{
    view.show();
    QTest::keyClicks(view.titleField(), "Too loud");
    view.categoryPicker()->setCurrentIndex(2);
    view.attachLogToggle()->setChecked(false);
    view.issueField()->setPlainText("It beeps");
    view.attach({"/tmp/picked.png"});
    view.createMail();
    // Read before events are processed again, while the send is still in progress.
    EXPECT_FALSE(view.createMailButton()->isEnabled());
    EXPECT_FALSE(view.cancelButton()->isEnabled());
    EXPECT_FALSE(view.generatingLabel()->isHidden()) << "\"Generating log...\" shows even without a log";
    ASSERT_TRUE(test::waitUntil([&] { return !view.isVisible(); }));
    EXPECT_EQ(view.result(), QDialog::Accepted);
    // Stops the test here if the count is wrong, since the lines below index the first message.
    ASSERT_EQ(composer.messages.size(), 1u);
    EXPECT_EQ(composer.messages[0].subject, "BUGREPORT:Too loud");
    EXPECT_TRUE(composer.messages[0].body.startsWith("Category: Now Playing\n"));
    EXPECT_EQ(composer.messages[0].attachments, QStringList{"/tmp/picked.png"});
}

} // namespace
