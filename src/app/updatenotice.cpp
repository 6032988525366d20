/*
 * Builds and shows a non-modal, parentless message box whose rich text announces the update and
 * links to the given release notes address.
 */
#include "app/updatenotice.h"

#include <QCoreApplication>
#include <QMessageBox>

QMessageBox* showUpdateNotice(const QString& releaseNotesUrl)
{
    auto* notice = new QMessageBox();
    notice->setTextFormat(Qt::RichText);
    // Lets the user click and focus the anchor that setText puts in the rich text.
    notice->setTextInteractionFlags(Qt::TextBrowserInteraction);
    notice->setStandardButtons(QMessageBox::Ok);
    // With no parent, this attribute is what frees the box, so the returned pointer dangles once
    // it is closed.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setText(QCoreApplication::translate("main",
                                                "Holvik has been updated to the latest version. <br/><a "
                                                "href=\"%1\">See what's changed</a>")
                        .arg(releaseNotesUrl));
    notice->setModal(false);
    notice->show();
    return notice;
}
