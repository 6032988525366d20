/*
 * Drives a non-native SaveFileDialog through accept(), with the media path supplied by a callback,
 * answering each message box it opens and collecting their texts. The media file is made reachable
 * by three names: itself, a symbolic link and a hard link. Each name must be refused with a single
 * box and nothing selected. Another existing file must raise the replace question, whose answer
 * decides, and a new name must get the default suffix with no question.
 */
#include "widgets/savefiledialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Answers the message boxes the dialog opens while it accepts, recording their texts.
struct BoxAnswers {
    explicit BoxAnswers(QMessageBox::StandardButton answer)
    {
        // The timer keeps firing while accept() waits on a modal box, so each box is found,
        // recorded and answered.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            QAbstractButton* button = box->button(answer);
            // A box without the wanted button, such as a plain refusal, is closed through Ok
            // instead.
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
        });
        timer.start();
    }

    QTimer timer;
    QStringList texts;
};

struct Choice {
    QStringList boxes; // the texts of the boxes, in order
    bool accepted = false;
    QStringList selected;
};

Choice choose(const QString& media, const QString& file, QMessageBox::StandardButton answer)
{
    SaveFileDialog dialog([media] { return media; });
    // The non-native dialog runs its accept checks in this process, where the timer can reach its
    // message boxes.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    QSignalSpy selected(&dialog, &QFileDialog::fileSelected);
    dialog.selectFile(file);
    BoxAnswers answers(answer);
    dialog.accept();
    Choice choice;
    choice.boxes = answers.texts;
    // A refusal or a declined question leaves the result rejected; only a completed accept gives
    // Accepted.
    choice.accepted = dialog.result() == QDialog::Accepted;
    for (const QList<QVariant>& arguments : selected)
        choice.selected << arguments.first().toString();
    return choice;
}

} // namespace

TEST(SaveFileDialog, TheMediaFileIsRefusedBeforeAnyReplaceQuestionAndOthersAreAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString media = dir.filePath(QStringLiteral("clip.mp4"));
    const QString other = dir.filePath(QStringLiteral("report.txt"));
    for (const QString& path : {media, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
    }
    ASSERT_TRUE(QFile::link(media, dir.filePath(QStringLiteral("link.txt"))));
    // ::link makes a hard link, a second name for the same file, and returns 0 on success.
    ASSERT_EQ(::link(QFile::encodeName(media).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.txt"))).constData()),
              0);

    // The media file by any name: one refusal, no question, nothing chosen, whatever the answer.
    for (const QString& name : {QStringLiteral("clip.mp4"), QStringLiteral("link.txt"), QStringLiteral("hard.txt")}) {
        const Choice choice = choose(media, dir.filePath(name), QMessageBox::Yes);
        ASSERT_EQ(choice.boxes.size(), 1) << name.toStdString();
        EXPECT_TRUE(choice.boxes.first().contains(QStringLiteral("media file under examination")))
            << choice.boxes.first().toStdString();
        EXPECT_FALSE(choice.accepted);
        EXPECT_TRUE(choice.selected.isEmpty());
    }

    // Another existing file: the question, and the answer decides.
    const Choice declined = choose(media, other, QMessageBox::No);
    ASSERT_EQ(declined.boxes.size(), 1);
    EXPECT_TRUE(declined.boxes.first().contains(QStringLiteral("already exists"))) << declined.boxes.first().toStdString();
    EXPECT_FALSE(declined.accepted);
    EXPECT_TRUE(declined.selected.isEmpty());
    const Choice replaced = choose(media, other, QMessageBox::Yes);
    EXPECT_EQ(replaced.boxes.size(), 1);
    EXPECT_TRUE(replaced.accepted);
    EXPECT_EQ(replaced.selected, QStringList{other});

    // A new file (the default suffix added): no question.
    const Choice fresh = choose(media, dir.filePath(QStringLiteral("new")), QMessageBox::No);
    EXPECT_TRUE(fresh.boxes.isEmpty()) << fresh.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(fresh.accepted);
    EXPECT_EQ(fresh.selected, QStringList{dir.filePath(QStringLiteral("new.txt"))});
    // After every attempt the media file still holds its 5 original bytes.
    EXPECT_EQ(QFile(media).size(), 5);
}
