/*
 * Placeholder widgets: a centred label showing the given text, and a text-less control bar with a
 * fixed height of 48 pixels.
 */
#include "mainwindow/hostedplaceholders.h"

#include <QVBoxLayout>

HostedPlaceholder::HostedPlaceholder(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

PlayerControlbarPlaceholder::PlayerControlbarPlaceholder(Player*, QWidget* parent)
    : HostedPlaceholder(QString(), parent)
{
    setFixedHeight(48);
}
