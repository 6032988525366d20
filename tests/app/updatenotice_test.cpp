/*
 * Checks that showUpdateNotice opens a parentless, non-modal, rich-text message box that links to
 * the given release-notes URL and deletes itself once Ok is clicked.
 */
#include "app/updatenotice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(UpdateNotice, IsAModelessRichTextBoxWithTheReleaseNotesLinkThatGoesWhenClosed)
{
    QPointer<QMessageBox> notice = showUpdateNotice(QStringLiteral("https://notes.test/1.0.25"));
    ASSERT_FALSE(notice.isNull());
    EXPECT_EQ(notice->parent(), nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->windowModality(), Qt::NonModal);
    EXPECT_TRUE(notice->windowTitle().isEmpty());
    EXPECT_EQ(notice->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(notice->textFormat(), Qt::RichText);
    EXPECT_EQ(notice->textInteractionFlags(), Qt::TextBrowserInteraction);
    EXPECT_EQ(notice->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(notice->text(), QStringLiteral("Holvik has been updated to the latest version. <br/><a "
                                             "href=\"https://notes.test/1.0.25\">See what's changed</a>"));
    // Only the scheme of the built-in release-notes URL is checked here.
    EXPECT_TRUE(QString::fromLatin1(kReleaseNotesUrl).startsWith("https://"));

    // Clicking Ok closes the box, and flushing deferred deletes lets the QPointer see that the box
    // destroyed itself.
    notice->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());
}

} // namespace
