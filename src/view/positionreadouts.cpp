/*
 * Wires the control bar's frame, time, picture-type and total-time widgets to a Player. Each setup
 * function shows the unloaded text, fixes the widget's width and connects the player's change
 * signal to update it. The two editable fields also connect editingFinished to a seek.
 * resetWhenUnloaded puts the unloaded text back when the player reports UNLOADED or FAILED. Player
 * updates are skipped while a field has focus, and the field's modified flag marks an entry that
 * still has to be acted on.
 */
#include "view/positionreadouts.h"

#include "player/player.h"
#include "view/lineeditext.h"
#include "view/timeformat.h"
#include "widgets/labelbody.h"
#include "widgets/styleclasses.h"
#include "widgets/unfocuseventfilter.h"

#include <QFontMetrics>
#include <QIntValidator>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cstdint>

namespace {

// Runs `reset` whenever the player has nothing loaded (after a close, a failed load), so no
// read-out keeps showing a file that is no longer open.
template<typename Reset>
void resetWhenUnloaded(QObject* context, Player* player, Reset reset)
{
    // The widget is the connection's context, so the connection ends when the widget is destroyed.
    QObject::connect(player, &Player::loadingStateChanged, context, [reset](Player::LoadingState state) {
        if (state == Player::UNLOADED || state == Player::FAILED)
            reset();
    });
}

const QString kUnloadedFrame = QStringLiteral("0");
const QString kUnloadedTime = QStringLiteral("00:00:00.000");

} // namespace

namespace positionreadouts {

void setupFrameField(gsl::not_null<LineEditExt*> field, gsl::not_null<Player*> player)
{
    field->setText(kUnloadedFrame);
    // Fixed to twelve digits in the field's own font, so a long frame number does not resize the
    // bar.
    field->setFixedWidth(QFontMetrics(field->font()).boundingRect(QStringLiteral("888888888888")).width());
    auto* validator = new QIntValidator(field);
    // The C locale accepts plain digits without group separators, which matches the base-10 toInt
    // below; a bottom of 0 refuses negative entries.
    validator->setLocale(QLocale::c());
    validator->setBottom(0);
    field->setValidator(validator);
    new UnfocusEventFilter(field, field);

    QObject::connect(player, &Player::frameNumberChanged, field, [field = field.get()](uint64_t frame) {
        if (field->hasFocus())
            return;
        // A picture without a number (all bits set) shows as -1.
        field->setText(QString::number(static_cast<int32_t>(static_cast<uint32_t>(frame))));
    });
    QObject::connect(field, &QLineEdit::editingFinished, player, [field = field.get(), player = player.get()] {
        // editingFinished also comes on focus loss; an unmodified field seeks nowhere.
        if (!field->isModified())
            return;
        bool ok = false;
        const int frame = field->text().toInt(&ok, 10);
        // A text toInt cannot read leaves the modified flag set and seeks nowhere.
        if (!ok)
            return;
        // Handled: the focus-out that follows must not seek again.
        field->setModified(false);
        player->seekFrame(frame, Player::PRECISE);
        // Giving up the focus lets the frameNumberChanged handler write the text again.
        field->clearFocus();
    });
    // The reset also drops any pending entry, so nothing typed for the old media seeks in the next
    // one.
    resetWhenUnloaded(field, player, [field = field.get()] {
        field->setText(kUnloadedFrame);
        field->setModified(false);
    });
}

void setupTimeField(gsl::not_null<LineEditExt*> field, gsl::not_null<Player*> player)
{
    field->setText(kUnloadedTime);
    // The width starts from the pixel size of a full-length time, adds the text and contents
    // margins and 32 by 4 pixels of slack, and is then grown by the style as for a focused,
    // editing line edit, so the focus frame still fits the text.
    QSize contents = QFontMetrics(field->font()).size(0, QStringLiteral("00:00:00.000"));
    const QMargins text = field->textMargins();
    const QMargins frame = field->contentsMargins();
    contents += QSize(text.left() + text.right() + frame.left() + frame.right() + 32,
                      text.top() + text.bottom() + frame.top() + frame.bottom() + 4);
    QStyleOptionFrame option;
    option.initFrom(field);
    // A frameless field gets no frame width from the style.
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.state |= QStyle::State_HasFocus | QStyle::State_Editing;
    field->setFixedWidth(field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, nullptr).width());
    new UnfocusEventFilter(field, field);

    // A new position replaces the text, and with it any mark a rejected entry left.
    QObject::connect(player, &Player::timeChanged, field, [field = field.get()](std::chrono::milliseconds time) {
        if (field->hasFocus())
            return;
        field->setText(formatTimeMs(time));
        removeClass(field, QStringLiteral("danger"));
    });
    QObject::connect(field, &QLineEdit::editingFinished, player, [field = field.get(), player = player.get()] {
        if (!field->isModified())
            return;
        // The flag is cleared before parsing, so a rejected entry is not read again at the next
        // focus-out, unlike in the frame field.
        field->setModified(false);
        if (const std::optional<std::chrono::milliseconds> time = parseTimeEntry(field->text())) {
            removeClass(field, QStringLiteral("danger"));
            // No precision mode is passed here, unlike the frame field's PRECISE seek.
            player->seekTime(*time);
        } else {
            addClass(field, QStringLiteral("danger"));
        }
        field->clearFocus();
    });
    resetWhenUnloaded(field, player, [field = field.get()] {
        field->setText(kUnloadedTime);
        field->setModified(false);
        removeClass(field, QStringLiteral("danger"));
    });
}

void setupFrameTypeLabel(gsl::not_null<LabelBody*> label, gsl::not_null<Player*> player)
{
    // A single space stands for "no type", both at setup and after an unload.
    label->setText(QStringLiteral(" "));
    // Two wide letters' width, so a change of type letter never shifts the bar.
    label->setFixedWidth(QFontMetrics(label->font()).boundingRect(QStringLiteral("BB")).width());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setContentsMargins(0, 2, 0, 0);
    QObject::connect(player, &Player::frameTypeChanged, label, [label = label.get()](char type) {
        label->setText(QStringLiteral("%1").arg(QLatin1Char(type)));
    });
    resetWhenUnloaded(label, player, [label = label.get()] { label->setText(QStringLiteral(" ")); });
}

void setupTotalTimeLabel(gsl::not_null<LabelBody*> label, gsl::not_null<Player*> player)
{
    label->setObjectName(QStringLiteral("totalTimeLabel"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read once at setup so a player that already holds media shows its length; totalTimeChanged
    // carries no value, so the handler reads the time again.
    label->setText(formatTime(player->totalTime()));
    QObject::connect(player, &Player::totalTimeChanged, label, [label = label.get(), player = player.get()] {
        label->setText(formatTime(player->totalTime()));
    });
    // Unloaded shows the short form of zero time, not the time field's fixed text.
    resetWhenUnloaded(label, player, [label = label.get()] { label->setText(formatTime(std::chrono::milliseconds(0))); });
}

} // namespace positionreadouts
