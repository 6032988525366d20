#pragma once

#include <QPointer>

#include <functional>

// An editor's hold on its filter's edit mode. The window makes a filter's new editor before it
// deletes the old one, so the old editor's end must not turn off the mode that the new one has
// just turned on: the mode goes off when the last hold on the parameter goes. GUI thread only.
class EditModeHold
{
public:
    using TurnOff = std::function<void()>;

    EditModeHold() = default;
    // Holds the mode of parameter; turnOff ends it when no other hold stands.
    EditModeHold(QObject* parameter, TurnOff turnOff);
    ~EditModeHold();

    EditModeHold(const EditModeHold&) = delete;
    EditModeHold& operator=(const EditModeHold&) = delete;

    // Lets go of the mode, turning it off if this was the last hold on the parameter (and the
    // parameter is still there). Later calls do nothing.
    void release();

    // The holds standing on parameter.
    static int holdsOn(const QObject* parameter);

private:
    const QObject* m_key = nullptr;
    QPointer<QObject> m_parameter;
    TurnOff m_turnOff;
};
